/*
 * Keeps one shared item and registers this window as that item's viewer, so the item calls back
 * when its details arrive or when it leaves its pane. Each setter repaints only on a real change.
 * Painting fills the background, then draws either the preview or the cached icon centred.
 */
#include "ui/ThumbnailWindow.h"

#include <QPainter>

#include "platform/shell/ShellIcon.h"
#include "ui/PreviewPicture.h"
#include "ui/TileIcons.h"

namespace ui {

ThumbnailWindow::ThumbnailWindow(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here: Qt need not clear the window first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Unregistering here means the item never calls back into a destroyed window.
ThumbnailWindow::~ThumbnailWindow() {
  if (item_) item_->RemoveViewer(*this);
}

void ThumbnailWindow::SetItem(std::shared_ptr<selection::PaneItem> item) {
  // Keeping the same item skips the remove-and-add, and otherwise the old item drops this viewer
  // before the new one gains it.
  if (item == item_) return;
  if (item_) item_->RemoveViewer(*this);
  item_ = std::move(item);
  if (item_) item_->AddViewer(*this);
  update();
}

void ThumbnailWindow::SetBackground(QColor color) {
  if (color == background_) return;
  background_ = color;
  update();
}

void ThumbnailWindow::SetView(Sendora::ListView view) {
  if (view == view_) return;
  view_ = view;
  update();
}

void ThumbnailWindow::ItemDetailsArrived(selection::PaneItem&) {
  update();
}

void ThumbnailWindow::ItemLeftPane(selection::PaneItem&) {
  // The item has already forgotten this viewer.
  item_.reset();
  update();
}

void ThumbnailWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  if (!item_) return;
  const bool iconView = view_ == Sendora::ListView::Icons;
  // A preview is drawn only outside the Icons view; an Icons view with a preview falls through to
  // the large icon.
  if (const auto& preview = item_->GetPreview(); preview && !iconView) {
    DrawPreview(painter, rect(), *preview);
    return;
  }
  // An empty icon path means the icon is not known yet, so only the background shows.
  if (item_->GetIconFile().empty()) return;
  const QPixmap icon = TileIcons::FromFile(item_->GetIconFile(),
                                           iconView ? shell::kLargeIconSize : shell::kSmallIconSize,
                                           devicePixelRatio());
  // The pixmap carries the device ratio, so it is centred by its layout size: at ratio 2, a
  // 32-pixel icon is 64 device pixels but takes a 32 by 32 box.
  painter.drawPixmap(CentredIn(rect(), icon.deviceIndependentSize()), icon);
}

}  // namespace ui
