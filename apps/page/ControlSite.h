#pragma once

#include "control/IControlSite.h"

namespace page {

class PageDocument;

// The place of one control on a page: what the control asks of the page it sits on.
class ControlSite final : public com::Object<Sendora::IControlSite> {
 public:
  explicit ControlSite(PageDocument& document) : document_(&document) {}

  // The page is going away; the control may still hold the site for a while.
  void Detach() { document_ = nullptr; }

  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
  upload::HostPage* GetHostPage() override;
  std::vector<com::ComPtr<com::IUnknown>> GetPageObjects() override;
  QWidget* GetContainerWindow() override;

 private:
  PageDocument* document_;
};

}  // namespace page
