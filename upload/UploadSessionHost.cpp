#include "upload/UploadSessionHost.h"

#include "pixova/ErrorHandling/Raise.h"
#include "upload/UploadControl.h"

namespace upload {

UploadSessionHost::UploadSessionHost(UploadControl& control,
                                     std::shared_ptr<dispatch::MessageTarget> target)
    : control_(control),
      target_(std::move(target)),
      link_(std::make_shared<UploadControlLink>(control_, target_)) {
  manager_ = MakeManager();
  thread_ = std::make_unique<Pixova::Thread>(&control.GetWindowDispatcher());
  thread_->SetAsynchronous(true);
}

UploadSessionHost::~UploadSessionHost() {
  Abort();
  // A worker left running finds the control gone from here on.
  link_->Cut();
}

std::shared_ptr<UploadManager> UploadSessionHost::MakeManager() {
  return std::make_shared<UploadManager>(link_);
}

bool UploadSessionHost::Start(SessionInput input) {
  if (*running_) return false;
  // The last session has ended; its worker may still be on its way out.
  if (!thread_->WaitForState(Pixova::Thread::kIdle, 2000)) return false;
  manager_->Initialize(std::move(input));
  // Each session has its own flag, so that a worker left to finish cannot clear the flag of
  // a later session.
  running_ = std::make_shared<std::atomic<bool>>(true);
  auto params =
      std::make_shared<Pixova::ThreadParams>([running = running_](Pixova::ThreadParams& params) {
        // Cleared however the function ends: the last notice is posted by then, and a new
        // session may start without waiting for the finished tick.
        struct Clear {
          std::atomic<bool>& flag;
          ~Clear() { flag = false; }
        } clear{*running};
        return ThreadFunction(params);
      });
  params->AddParamRef(std::make_unique<Pixova::DataItem>(manager_));
  thread_->SetThreadFunctionRef(params);
  thread_->StartAsync();
  return true;
}

std::int32_t UploadSessionHost::ThreadFunction(Pixova::ThreadParams& params) {
  if (params.Count() != 1) return 3;
  auto manager = params.GetParamRef(0).Get<std::shared_ptr<UploadManager>>();
  if (!manager) return 4;
  manager->SetAbortSource(params.Owner());
  manager->DoSend();
  manager->SetAbortSource(nullptr);
  return 0;
}

com::HRESULT UploadSessionHost::Abort(std::chrono::milliseconds grace) {
  if (!*running_) return com::S_FALSE;
  manager_->AbortUpload();
  const bool ended = thread_->Stop(0, grace);
  *running_ = false;
  if (!ended) {
    // A worker left to finish keeps the old session, and what it may still report belongs
    // to no session any more: its link is cut, and the next session gets its own.
    link_->Cut();
    link_ = std::make_shared<UploadControlLink>(control_, target_);
    manager_ = MakeManager();
  }
  return ended ? com::S_OK : com::E_FAIL;
}

}  // namespace upload
