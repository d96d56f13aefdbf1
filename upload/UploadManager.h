#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pixova/Common/ProgressHost.h"
#include "platform/com/HResult.h"
#include "upload/ItemPreparer.h"
#include "upload/UploadCallback.h"
#include "upload/UploadNotice.h"
#include "upload/UploadSettings.h"

namespace upload {

class ResumableUpload;
class UploadControlLink;
class Uploader;

// What one session sends: the items (shared with the worker, which may outlive the
// control), the package fields, the page's cookie and address, the canonical target
// addresses, and the settings read when the session started.
struct SessionInput {
  std::vector<std::shared_ptr<ItemHolder>> items;
  std::vector<TextField> fields;
  std::u16string cookie;
  std::u16string pageAddress;
  std::vector<std::u16string> targets;
  UploadSettings settings;
};

// One upload session, run on the upload worker: splits the items into packages, prepares
// each item, sends each package through a new transport, retries failed packages and
// maps everything onto one progress scale of 0..10000. It is the progress host of the
// preparation and the transport's callback; it reports only by posting notices.
class UploadManager final : public Pixova::ProgressHost, public UploadCallback {
 public:
  static constexpr std::int32_t kScale = 10000;

  // Posts through `control`, which it shares.
  explicit UploadManager(std::shared_ptr<UploadControlLink> control);
  ~UploadManager() override;

  void Initialize(SessionInput input);
  // The abort query of the thread that runs the session, or null.
  void SetAbortSource(Pixova::IProgressHost* source) { abort_source_ = source; }

  // The whole session. Ends with a Completed or a Failed notice; returns S_OK or E_FAIL.
  com::HRESULT DoSend();
  // Any thread: makes every later step of the session fail and aborts a running request.
  void AbortUpload() noexcept;

  // IProgressHost: a pending stop is never cleared by re-initialisation, and steps are
  // reported as preparation progress.
  bool CheckAbort() override;
  void Increment(std::int32_t delta) override;

  // UploadCallback
  void OnProgress(std::uint64_t sent, std::uint64_t total, std::u16string_view fieldName,
                  ItemHolder* item) override;
  void OnPackageSent(std::int32_t statusCode, std::u16string_view headers,
                     std::u16string_view body) override;
  void OnError(std::int32_t statusCode, std::u16string_view headers, std::u16string_view body,
               com::HRESULT code) override;
  // Answers from the logins given earlier in the session, else asks the visitor through the
  // window thread and waits.
  std::optional<net::Credentials> GetCredentials(const net::AuthChallenge& challenge) override;
  void OnAnswerFrom(const std::vector<std::string>& addresses) override;

  // The longest wait a server's Retry-After may ask for before a retry.
  static constexpr std::chrono::minutes kLongestRetryAfter{10};

  const std::u16string& GetPackageGuid() const { return package_guid_; }
  double GetPreparationRatio() const { return preparation_ratio_; }

 private:
  enum State : std::int32_t { kIdle = 0, kPreparing = 2, kUploading = 3, kWaiting = 4 };

  // The items of one package prepared on a thread of their own while the package before it is
  // on the wire; nothing when that preparation failed or was stopped (the session then
  // prepares them itself and meets the failure as it would have).
  struct Lookahead {
    std::size_t firstItem = 0;
    std::future<std::optional<std::vector<PreparedItem>>> items;
  };

  void SendNextUploadBlock();
  // Starts preparing the package that begins at `firstItem`, unless that is already under way
  // or there is none.
  void PrepareAhead(std::size_t firstItem);
  // The items of the package that begins at `firstItem` when they were prepared ahead.
  std::optional<std::vector<PreparedItem>> TakePreparedAhead(std::size_t firstItem);
  // Stops and waits for a preparation ahead.
  void DropLookahead();
  void EndSession();
  // `resumable`: the share of the scale the item's bytes take when they go to the tus endpoint
  // first; nothing when they go in the package.
  // `ready`: the item already prepared ahead, or null.
  void AddItemForUpload(Uploader& uploader, ItemHolder& item, std::size_t index,
                        const PrepareSettings& settings,
                        std::optional<std::pair<double, double>> resumable, PreparedItem* ready);
  // Whether the item's file goes to the tus endpoint before its package.
  bool GoesResumable(ItemHolder& item);
  // Waits AutoRecoverTimeOut before the next attempt; false when aborted meanwhile.
  bool WaitBeforeRetry();
  bool SleepUnlessAborted(std::int32_t milliseconds);
  void PostProgress(std::int32_t value, std::uint64_t current, std::uint64_t total,
                    std::int32_t status, ItemHolder* item);
  void PostFailed(std::u16string_view headers, std::u16string_view body, com::HRESULT code);
  std::int32_t FilesPerPackage() const;
  // The login given for `site` in this session, or null.
  const net::Credentials* LoginFor(bool proxy, std::string_view site) const;

  std::shared_ptr<UploadControlLink> control_;
  SessionInput input_;
  std::vector<double> weights_;

  std::mutex uploader_mutex_;  // guards uploader_ and resumable_ against AbortUpload
  std::unique_ptr<Uploader> uploader_;
  // The session's client of the tus endpoint, when there is one, and the addresses of the
  // uploads the current package refers to.
  std::unique_ptr<ResumableUpload> resumable_;
  std::vector<std::string> resumable_addresses_;

  // At most one package prepared ahead: with the one being sent, two packages in memory.
  std::optional<Lookahead> lookahead_;
  std::atomic<bool> lookahead_stop_{false};

  std::size_t package_index_ = 0;
  std::size_t first_item_ = 0;
  std::size_t current_item_index_ = 0;
  std::size_t package_count_ = 0;
  std::int32_t tries_ = 1;
  double done_weight_ = 0;
  double preparation_ratio_ = 0.1;
  double package_weight_ = 0;
  ItemHolder* current_item_ = nullptr;
  State state_ = kIdle;
  std::u16string package_guid_;
  bool suppress_report_ = false;
  std::atomic<bool> stop_{false};
  bool error_reported_ = false;
  Pixova::IProgressHost* abort_source_ = nullptr;

  // Whether the last failed attempt may be tried again: a server that refused the package
  // (4xx, save 408 and 429) will refuse it again.
  bool retryable_ = true;
  // The wait the last answer asked for (Retry-After of a 429 or 503).
  std::chrono::seconds retry_after_{0};
  // Where the last answer came from (UploadNotice::answerPath).
  std::vector<std::u16string> answer_path_;

  // The logins the visitor gave in this session, kept in memory until it ends.
  struct Login {
    bool proxy = false;
    std::string site;
    std::string realm;
    net::Credentials credentials;
  };
  std::vector<Login> logins_;
};

}  // namespace upload
