#include "upload/UploadControlLink.h"

#include "upload/UploadControl.h"

namespace upload {

UploadControlLink::UploadControlLink(UploadControl& control,
                                     std::shared_ptr<dispatch::MessageTarget> target)
    : control_(&control), dispatcher_(&control.GetWindowDispatcher()), target_(target) {}

void UploadControlLink::Cut() {
  std::lock_guard lock(mutex_);
  control_ = nullptr;
  dispatcher_ = nullptr;
  target_.reset();
}

std::int32_t UploadControlLink::GetIntegerProperty(std::u16string_view name) {
  std::lock_guard lock(mutex_);
  return control_ ? control_->GetIntegerProperty(name) : 0;
}

std::u16string UploadControlLink::GetTextProperty(std::u16string_view name) {
  std::lock_guard lock(mutex_);
  return control_ ? control_->GetTextProperty(name) : std::u16string();
}

std::vector<crypto::HashAlgorithm> UploadControlLink::GetHashAlgorithms() {
  std::lock_guard lock(mutex_);
  return control_ ? control_->GetHashAlgorithms() : std::vector<crypto::HashAlgorithm>();
}

std::vector<std::uint32_t> UploadControlLink::GetExifFields() {
  std::lock_guard lock(mutex_);
  return control_ ? control_->GetExifFields() : std::vector<std::uint32_t>();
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
