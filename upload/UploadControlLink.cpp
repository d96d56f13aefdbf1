/*
 * Passes the worker's notices to the window thread's dispatcher under a mutex, and Cut clears the
 * dispatcher and the target under that same lock, so each Post either finishes before Cut returns
 * or finds nothing and drops its notice.
 */
#include "upload/UploadControlLink.h"

#include "upload/UploadControl.h"

namespace upload {

UploadControlLink::UploadControlLink(UploadControl& control,
                                     std::shared_ptr<dispatch::MessageTarget> target)
    : dispatcher_(&control.GetWindowDispatcher()), target_(target) {}

void UploadControlLink::Cut() {
  std::lock_guard lock(mutex_);
  dispatcher_ = nullptr;
  target_.reset();
}

void UploadControlLink::Post(UploadNotice notice) {
  std::lock_guard lock(mutex_);
  const auto target = target_.lock();
  if (!dispatcher_ || !target) return;
  dispatcher_->PostMessage(target,
                           dispatch::Message{kUploadNoticeMessage, 0,
                                             std::make_shared<UploadNotice>(std::move(notice))});
}

}  // namespace upload
