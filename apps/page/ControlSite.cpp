/*
 * Forwards each request of the control to its PageDocument. After Detach there is no document, and
 * each call does nothing or returns null or an empty list.
 */
#include "apps/page/ControlSite.h"

#include "apps/page/PageDocument.h"

namespace page {

void ControlSite::ShowMessageBox(std::u16string_view text, std::u16string_view caption) {
  if (document_) document_->ShowMessageBox(text, caption);
}

upload::HostPage* ControlSite::GetHostPage() {
  return document_;
}

std::vector<com::ComPtr<com::IUnknown>> ControlSite::GetPageObjects() {
  return document_ ? document_->PageObjects() : std::vector<com::ComPtr<com::IUnknown>>();
}

QWidget* ControlSite::GetContainerWindow() {
  return document_ ? document_->ContainerWindow() : nullptr;
}

}  // namespace page
