#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/HResult.h"
#include "upload/ItemHolder.h"
#include "upload/ProgressFormat.h"
#include "upload/TextField.h"
#include "upload/TimeEstimate.h"
#include "upload/UploadNotice.h"
#include "upload/UploadSettings.h"

namespace upload {

class UploadControl;
class UploadSessionHost;

// The control's side of uploading, on the window thread: the Send, SendItem, Stop and
// AddField methods, and the handling of the worker's notices, which raise the Progress
// events, keep the busy state and show the outcome.
class UploadController final {
 public:
  explicit UploadController(UploadControl& control);
  ~UploadController();
  UploadController(const UploadController&) = delete;
  UploadController& operator=(const UploadController&) = delete;

  // Sends the files of `activeList`, the upload list as its panes make it (a check box is
  // the pane's business, not the session's); folder entries are skipped. Reports refusals
  // through Progress "ERROR"; does nothing while the control is busy. Returns whether a
  // session was started.
  bool Send(std::span<ItemHolder* const> activeList);
  // Sends the `index`-th (from 1) file of `activeList` alone.
  bool SendItem(std::int32_t index, std::span<ItemHolder* const> activeList);
  // Whether Send (no index) or SendItem (`index`) would raise BeforeUpload now: idle, and for
  // SendItem a file at that index.
  bool WouldAskBeforeUpload(std::optional<std::int32_t> index,
                            std::span<ItemHolder* const> activeList) const;
  // Ends a running session; it finishes with "CANCEL". A worker that has not ended within
  // the stop limit is left to finish on its own, and the session ends at once as cancelled.
  void Stop();
  // Stops a running session as its control goes away: the worker is waited for as by Stop,
  // but nothing more is reported or shown.
  void Shutdown();
  // How long Stop waits for the worker; 20 s unless set.
  void SetStopLimit(std::chrono::milliseconds limit) { stop_limit_ = limit; }
  // Adds a field sent once with every package of the next session. A null name, a name
  // above 260 or a value above 150000 characters gives E_INVALIDARG; a null value is empty.
  com::HRESULT AddField(const com::Bstr& name, const com::Bstr& value);

  bool IsRunning() const;
  const std::vector<TextField>& PendingFields() const { return fields_; }
  const std::vector<std::u16string>& Targets() const { return targets_; }
  // The dialog's estimate line for the last reported position.
  std::u16string GetTimeEstimateText();

  // The window-thread handler of the worker's notices.
  void HandleNotice(const UploadNotice& notice);

 private:
  class NoticeTarget;

  // The `index`-th (from 1) file of `activeList`; null when there is none.
  static ItemHolder* ChooseItem(std::int32_t index, std::span<ItemHolder* const> activeList);
  // Raises BeforeUpload; when the page lets the upload go, the settings it goes with.
  std::optional<UploadSettings> PrepareToSend();
  bool StartSession(std::vector<ItemHolder*> items, UploadSettings settings);
  void OnStarted();
  // Idle again: the status strip's bar goes.
  void LeaveBusyState();
  void OnProgress(const UploadNotice& notice);
  // Raises a progress step's Progress event unless it says what the last one said.
  void FireProgressStep(std::u16string_view status, std::int32_t percentage, std::int64_t current,
                        std::int64_t total, std::u16string_view text);
  void OnItemUploaded(const UploadNotice& notice);
  void OnCompleted(const UploadNotice& notice);
  void OnFailed(const UploadNotice& notice);
  void OnLoginNeeded(const UploadNotice& notice);
  void Navigate();
  void ShowMessage(const std::u16string& text);
  // Whether the page may see the answer the notice carries; no page, no secret.
  bool PageMayReadAnswer(const UploadNotice& notice);

  UploadControl& control_;
  std::shared_ptr<NoticeTarget> target_;
  std::unique_ptr<UploadSessionHost> host_;
  std::vector<TextField> fields_;
  std::vector<std::u16string> targets_;
  // Whether the session running or last run sent cookies.
  bool sent_cookies_ = false;
  // The settings of the session running or last run; its notices are handled with them.
  UploadSettings settings_;
  TimeEstimate estimate_;
  // The last progress step raised in this session, to raise the next only when it differs.
  struct ProgressStep {
    std::u16string status;
    std::int32_t percentage = 0;
    std::int64_t current = 0;
    std::int64_t total = 0;
    std::u16string text;
    bool operator==(const ProgressStep&) const = default;
  };
  std::optional<ProgressStep> last_step_;
  std::int32_t last_value_ = 0;
  std::int32_t last_maximum_ = 10000;
  std::chrono::milliseconds stop_limit_{20000};
};

}  // namespace upload
