/*
 * Hosts a ThumbnailWindow that fills this widget and passes the control's item, background colour
 * and view on to it. The control is attached in the constructor and detached in the destructor.
 */
#include "ui/ThumbnailControlWindow.h"

#include "ui/ColorConversion.h"
#include "ui/ThumbnailWindow.h"

namespace ui {

ThumbnailControlWindow::ThumbnailControlWindow(Sendora::SendoraThumbnail& control, QWidget* parent)
    : QWidget(parent), control_(control), picture_(new ThumbnailWindow(this)) {
  setObjectName(QStringLiteral("SendoraThumbnail"));
  picture_->setGeometry(rect());
  picture_->show();
  // The control hands over its colour, its view and the item it attached to.
  control_.AttachPicture(this);
}

ThumbnailControlWindow::~ThumbnailControlWindow() {
  control_.AttachPicture(nullptr);
}

void ThumbnailControlWindow::ShowItem(std::shared_ptr<selection::PaneItem> item) {
  picture_->SetItem(std::move(item));
}

void ThumbnailControlWindow::SetBackground(Sendora::ColorValue color) {
  picture_->SetBackground(ToQColor(color));
}

void ThumbnailControlWindow::SetView(std::int32_t view) {
  // The integer reaches ListView by a plain cast, with no range check.
  picture_->SetView(static_cast<Sendora::ListView>(view));
}

void ThumbnailControlWindow::resizeEvent(QResizeEvent*) {
  picture_->setGeometry(rect());
}

}  // namespace ui
