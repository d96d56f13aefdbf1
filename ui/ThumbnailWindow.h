#pragma once

#include <QColor>
#include <QWidget>
#include <memory>

#include "control/Enumerations.h"
#include "selection/PaneItem.h"

namespace ui {

// The picture of one item outside the panes: the thumbnail control's window and the
// progress dialog's picture. On its background colour it shows the item's preview centred,
// or, without a preview (and always in the Icons view), the item's icon centred: large in
// the Icons view, small otherwise. Without an item, or before its icon is known, only the
// background. It repaints when the item's details arrive and lets the item go when the item
// leaves its pane.
class ThumbnailWindow final : public QWidget, private selection::ItemViewer {
 public:
  explicit ThumbnailWindow(QWidget* parent = nullptr);
  ~ThumbnailWindow() override;
  ThumbnailWindow(const ThumbnailWindow&) = delete;
  ThumbnailWindow& operator=(const ThumbnailWindow&) = delete;

  // Null shows nothing.
  void SetItem(std::shared_ptr<selection::PaneItem> item);
  const std::shared_ptr<selection::PaneItem>& Item() const { return item_; }
  void SetBackground(QColor color);
  QColor Background() const { return background_; }
  void SetView(Sendora::ListView view);
  Sendora::ListView View() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ItemDetailsArrived(selection::PaneItem& item) override;
  void ItemLeftPane(selection::PaneItem& item) override;

  std::shared_ptr<selection::PaneItem> item_;
  QColor background_ = Qt::white;
  Sendora::ListView view_ = Sendora::ListView::Thumbnails;
};

}  // namespace ui
