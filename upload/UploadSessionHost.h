#pragma once

#include <atomic>
#include <memory>

#include "pixova/Common/Thread.h"
#include "platform/com/HResult.h"
#include "platform/dispatch/Dispatcher.h"
#include "upload/UploadControlLink.h"
#include "upload/UploadManager.h"

namespace upload {

// The control's one upload worker: an UploadManager run by a Pixova::Thread. Notices go
// to `target` through the window thread's dispatcher. Lives as long as the control.
class UploadSessionHost final {
 public:
  UploadSessionHost(UploadControl& control, std::shared_ptr<dispatch::MessageTarget> target);
  ~UploadSessionHost();
  UploadSessionHost(const UploadSessionHost&) = delete;
  UploadSessionHost& operator=(const UploadSessionHost&) = delete;

  // Window thread: starts a session with `input`. A session already running keeps its
  // items and fields and the call does nothing (returns false).
  bool Start(SessionInput input);
  // Window thread: aborts a running session and waits up to `grace` for the worker.
  // S_FALSE when nothing ran, S_OK when the worker ended in time, E_FAIL when it was left
  // to finish on its own.
  com::HRESULT Abort(std::chrono::milliseconds grace = std::chrono::milliseconds(20000));
  bool IsRunning() const { return *running_; }

  UploadManager& Manager() { return *manager_; }

 private:
  static std::int32_t ThreadFunction(Pixova::ThreadParams& params);
  std::shared_ptr<UploadManager> MakeManager();

  UploadControl& control_;
  std::shared_ptr<dispatch::MessageTarget> target_;
  // Shared with the worker, which reaches the control through it only; cut when the
  // control goes, and when a worker is left to finish on its own.
  std::shared_ptr<UploadControlLink> link_;

  // Shared with the thread function, so that a worker left running keeps it alive.
  std::shared_ptr<UploadManager> manager_;
  std::unique_ptr<Pixova::Thread> thread_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace upload
