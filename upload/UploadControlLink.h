#pragma once

#include <memory>
#include <mutex>

#include "platform/dispatch/Dispatcher.h"
#include "upload/UploadNotice.h"

namespace upload {

class UploadControl;

// What the upload worker reaches of the control: the way its notices go to the window
// thread. The worker shares this object, never the control, so a worker left running after
// Stop gave up on it (a server that never answers, a file that never ends) touches nothing
// that is gone: once the control has cut the link, notices are dropped.
class UploadControlLink final {
 public:
  UploadControlLink(UploadControl& control, std::shared_ptr<dispatch::MessageTarget> target);
  UploadControlLink(const UploadControlLink&) = delete;
  UploadControlLink& operator=(const UploadControlLink&) = delete;

  // Window thread, before the control goes. Waits for a post in progress to finish.
  void Cut();

  // Posts `notice` to the window thread's target while there is one.
  void Post(UploadNotice notice);

 private:
  std::mutex mutex_;
  dispatch::Dispatcher* dispatcher_;
  std::weak_ptr<dispatch::MessageTarget> target_;
};

}  // namespace upload
