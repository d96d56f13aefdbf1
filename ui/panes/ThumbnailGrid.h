#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <vector>

#include "ui/PaneSettings.h"
#include "ui/panes/GridGeometry.h"
#include "ui/panes/PaneView.h"
#include "ui/panes/TileGeometry.h"
#include "ui/panes/TileTexts.h"

namespace selection {
class LimitChecker;
class Pane;
class PaneItem;
}  // namespace selection

class QHelpEvent;

namespace ui {

class PaneController;

// The Thumbnails view of a pane: one scrolling area that paints the tiles it shows, with no
// widget per tile, from the pane's items, their selection and the settings. Its input goes to
// the pane's controller; it keeps only what it shows of the mouse (the tile under it).
class ThumbnailGrid final : public QAbstractScrollArea, public PaneView {
  Q_OBJECT

 public:
  ThumbnailGrid(selection::LimitChecker& limits, selection::Pane& pane,
                std::shared_ptr<const PaneSettings> settings, QWidget* parent = nullptr);

  void SetController(PaneController* controller) { controller_ = controller; }
  PaneController* Controller() const { return controller_; }
  selection::Pane& GetPane() const { return pane_; }
  selection::LimitChecker& Limits() const { return limits_; }
  bool HasCheckMarks() const { return check_marks_; }
  // The tiles take the new settings' sizes and colours.
  void SetSettings(std::shared_ptr<const PaneSettings> settings);
  const PaneSettings& Settings() const { return *settings_; }
  // The pane's items changed: lays the tiles out again from the top.
  void Rebuild();
  // The item's tile is drawn again when it is on screen.
  void UpdateItem(const selection::PaneItem& item);
  void SetCheckMarks(bool on) { check_marks_ = on; }
  // Selection, focus, check marks or descriptions may have changed: the tiles are drawn
  // again and screen readers told.
  void MarksChanged();
  // The tile files are being dragged over; -1 for none.
  void SetDropIndex(int index);

  int HotIndex() const { return hot_; }
  GridGeometry Grid() const;
  const TileGeometry& Tile() const { return tile_; }
  // Where a tile lies in the viewport now.
  QRect TileViewportRect(int index) const;
  // The whole of the text cut at `point` of the viewport, the tile's tooltip there; empty
  // where no text is cut.
  QString ToolTipAt(QPoint point) const;

  // PaneView
  QWidget& Surface() override { return *viewport(); }
  void TakeFocus() override { setFocus(Qt::MouseFocusReason); }
  Hit HitTest(QPoint point) const override;
  int Moved(int index, Move move) const override;
  QPoint ContentPoint(QPoint point) const override;
  std::vector<int> ItemsIn(const QRect& band) const override;
  void ScrollBy(int dy) override;
  void EnsureVisible(int index) override;
  QRect ItemRect(int index) const override { return TileViewportRect(index); }
  void ShowBand(const QRect& band) override;
  std::pair<int, int> VisibleItems() const override;
  bool DragsFrom(Part part) const override { return part == Part::Picture; }

 signals:
  // Scrolling, resizing or new items may have brought other tiles on screen.
  void visibleItemsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();
  void SetHot(int index);
  // The tile under the mouse pointer, where it last moved to in the viewport: scrolling
  // brings another tile under a pointer that stands still.
  void FollowMouse();
  void ShowToolTip(const QHelpEvent& event);

  selection::LimitChecker& limits_;
  selection::Pane& pane_;
  std::shared_ptr<const PaneSettings> settings_;
  PaneController* controller_ = nullptr;
  TileGeometry tile_;
  bool check_marks_ = false;
  int hot_ = -1;
  // Where the mouse last moved in the viewport; none once it left.
  std::optional<QPoint> pointer_;
  int drop_index_ = -1;
  QRect band_;
  int content_count_ = -1;
  int content_columns_ = -1;
  // Hit tests lay nothing out, but they share the painter.
  mutable TileTexts texts_;
};

}  // namespace ui
