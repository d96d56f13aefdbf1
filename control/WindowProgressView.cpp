#include "control/WindowProgressView.h"

#include "control/IControlWindow.h"
#include "selection/PaneItem.h"

namespace Sendora {

void WindowProgressView::OpenProgressDialog() {
  window_.OpenProgressDialog();
}

void WindowProgressView::UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                                              const std::u16string& line1,
                                              const std::u16string& line2,
                                              const std::u16string& line3,
                                              upload::ItemHolder* item) {
  // The session shares its items, so one it names is alive; only an entry of a pane has a
  // picture to show.
  std::shared_ptr<selection::PaneItem> entry =
      item ? std::dynamic_pointer_cast<selection::PaneItem>(item->weak_from_this().lock())
           : nullptr;
  window_.UpdateProgressDialog(maximum, position, line1, line2, line3, std::move(entry));
}

void WindowProgressView::CloseProgressDialog(bool success) {
  window_.CloseProgressDialog(success);
}

void WindowProgressView::ShowStatusProgress(std::int32_t value, std::int32_t maximum) {
  window_.ShowStatusProgress(value, maximum);
}

void WindowProgressView::HideStatusProgress() {
  window_.HideStatusProgress();
}

}  // namespace Sendora
