#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "ui/PaneSettings.h"
#include "ui/panes/GridGeometry.h"
#include "ui/panes/TileGeometry.h"
#include "ui/panes/TileTexts.h"

namespace selection {
class LimitChecker;
class Pane;
class PaneItem;
class PaneLoader;
class SelectionHost;
}  // namespace selection

namespace ui {

// The Thumbnails view of a pane: one scrolling area that paints the tiles it shows, with no
// widget per tile, and selects with clicks, Ctrl, Shift, a band and the arrow keys. What the
// visitor asks of an item (check, rotate, open, describe, drag) goes out as a signal for the
// pane to decide.
class ThumbnailGrid final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  ThumbnailGrid(selection::SelectionHost& host, selection::LimitChecker& limits,
                selection::Pane& pane, selection::PaneLoader* loader,
                std::shared_ptr<const PaneSettings> settings, QWidget* parent = nullptr);

  // The tiles take the new settings' sizes and colours.
  void SetSettings(std::shared_ptr<const PaneSettings> settings);
  const PaneSettings& Settings() const { return *settings_; }
  // The pane's items changed: lays the tiles out again from the top.
  void Rebuild();
  // The item's tile is drawn again when it is on screen.
  void UpdateItem(const selection::PaneItem& item);
  void EnsureVisible(int index);
  void SetCheckMarks(bool on) { check_marks_ = on; }
  void SetDragSource(bool on) { drag_source_ = on; }

  int FocusedIndex() const;
  int HotIndex() const { return hot_; }
  GridGeometry Grid() const;
  const TileGeometry& Tile() const { return tile_; }
  // Where a tile lies in the viewport now.
  QRect TileViewportRect(int index) const;

 signals:
  void checkToggled(int index);
  void rotateRequested(int index, int degrees);
  void itemActivated(int index);
  void descriptionRequested(int index);
  void selectionChanged();
  void dragRequested();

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
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  enum class Part { None, Picture, CheckBox, RotateLeft, RotateRight, Description, Other };

  bool Busy() const;
  void UpdateScrollRange();
  QPoint ContentPoint(QPoint viewportPoint) const;
  std::pair<int, Part> HitTest(QPoint viewportPoint) const;
  void SetFocusedItem(int index);
  void SelectOnly(int index);
  void SelectRange(int from, int to);
  void ExtendBand(QPoint viewportPoint);
  void EndBand();
  // Keeps scrolling while the pointer rests outside the area during a band selection.
  void FollowPointer(QPoint viewportPoint);
  void SetHot(int index);
  void NotifySelection(bool changed);

  selection::SelectionHost& host_;
  selection::LimitChecker& limits_;
  selection::Pane& pane_;
  selection::PaneLoader* loader_;
  std::shared_ptr<const PaneSettings> settings_;
  TileGeometry tile_;
  bool check_marks_ = false;
  bool drag_source_ = false;
  int anchor_ = -1;
  int hot_ = -1;
  // The rotate button held down: its tile and -1 (left) or +1 (right).
  std::optional<std::pair<int, int>> pressed_button_;
  // The band's corners in content coordinates while the left button is held.
  std::optional<QPoint> band_start_;
  QPoint band_end_;
  QRect band_rect_;
  bool band_ctrl_ = false;
  QTimer auto_scroll_;
  QPoint band_pointer_;  // where the pointer was last seen during the band, in the viewport
  // A press on a picture that may become a drag.
  std::optional<QPoint> drag_start_;
  int content_count_ = -1;
  int content_columns_ = -1;
  // Hit tests lay nothing out, but they share the painter.
  mutable TileTexts texts_;
};

}  // namespace ui
