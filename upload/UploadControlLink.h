#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/Hasher.h"
#include "platform/dispatch/Dispatcher.h"
#include "upload/UploadNotice.h"

namespace upload {

class UploadControl;

// What the upload worker reaches of the control: the properties it reads and the way its
// notices go to the window thread. The worker shares this object, never the control, so a
// worker left running after Stop gave up on it (a server that never answers, a file that
// never ends) touches nothing that is gone: once the control has cut the link, properties
// read as 0 or empty and notices are dropped.
class UploadControlLink final {
 public:
  UploadControlLink(UploadControl& control, std::shared_ptr<dispatch::MessageTarget> target);
  UploadControlLink(const UploadControlLink&) = delete;
  UploadControlLink& operator=(const UploadControlLink&) = delete;

  // Window thread, before the control goes. Waits for a read in progress to finish.
  void Cut();

  std::int32_t GetIntegerProperty(std::u16string_view name);
  std::u16string GetTextProperty(std::u16string_view name);
  std::vector<crypto::HashAlgorithm> GetHashAlgorithms();
  std::vector<std::uint32_t> GetExifFields();
  // Posts `notice` to the window thread's target while there is one.
  void Post(UploadNotice notice);

 private:
  std::mutex mutex_;
  UploadControl* control_;
  dispatch::Dispatcher* dispatcher_;
  std::weak_ptr<dispatch::MessageTarget> target_;
};

}  // namespace upload
