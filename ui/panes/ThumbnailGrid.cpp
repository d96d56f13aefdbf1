/*
 * Draws the pane's items as a vertically scrolling grid of tiles and answers the controller's
 * geometric questions about them. Positions come from a GridGeometry built fresh on each call from
 * the viewport width, the tile geometry, the spacing settings and the item count. Only the tile
 * geometry, which SetSettings remakes, and the last item count and column count, which decide when
 * to jump back to the top, are kept between calls. Presses, drags, double clicks and keys go to
 * the controller when one is set. The grid itself tracks only the hovered tile, the drop target
 * and the band, and emits visibleItemsChanged whenever what is on screen may have changed.
 */
#include "ui/panes/ThumbnailGrid.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "selection/Pane.h"
#include "selection/PaneItem.h"
#include "ui/ScrollBarStyle.h"
#include "ui/panes/GridAccessible.h"
#include "ui/panes/PaneController.h"
#include "ui/panes/TileCommands.h"
#include "ui/panes/TilePainter.h"

namespace ui {

ThumbnailGrid::ThumbnailGrid(selection::LimitChecker& limits, selection::Pane& pane,
                             std::shared_ptr<const PaneSettings> settings, QWidget* parent)
    : QAbstractScrollArea(parent), limits_(limits), pane_(pane) {
  // The function-local static installs the accessibility factory once per process, when the first
  // grid is made.
  static const bool accessible = [] {
    QAccessible::installFactory(grid_accessible::Factory);
    return true;
  }();
  Q_UNUSED(accessible);
  setFocusPolicy(Qt::StrongFocus);
  // The column count follows the width, so the content never runs wider than the viewport.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBarStyle::Apply(*this);
  // Mouse tracking lets moves without a button pressed update the hot tile.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport itself, so Qt does not need to erase it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  SetSettings(std::move(settings));
  // Rebuild sets the scroll range for the items already in the pane and clears the hot and drop
  // marks.
  Rebuild();
}

void ThumbnailGrid::SetSettings(std::shared_ptr<const PaneSettings> settings) {
  settings_ = std::move(settings);
  // The tile size depends on the preview size, whether names and descriptions show, and how many
  // meter formats there are. A change to any of them lays the grid out again.
  tile_ = TileGeometry::Make(settings_->previewSize, settings_->showFileNames,
                             settings_->showDescriptions,
                             static_cast<int>(settings_->meterFormats.size()));
  UpdateScrollRange();
  viewport()->update();
  // A new tile size changes which items fit on screen, so the loader is told again.
  emit visibleItemsChanged();
}

GridGeometry ThumbnailGrid::Grid() const {
  // The geometry is built per call, so it always matches the current width and item count.
  return GridGeometry(viewport()->width(), tile_.size, settings_->horizontalSpacing,
                      settings_->verticalSpacing, static_cast<int>(pane_.Size()));
}

void ThumbnailGrid::Rebuild() {
  // Indices from before the change may now name other items or none, so the hot and drop marks are
  // cleared.
  hot_ = -1;
  drop_index_ = -1;
  UpdateScrollRange();
  viewport()->update();
  grid_accessible::ItemsChanged(*this);
  emit visibleItemsChanged();
}

void ThumbnailGrid::MarksChanged() {
  viewport()->update();
  grid_accessible::MarksChanged(*this);
}

void ThumbnailGrid::UpdateScrollRange() {
  const GridGeometry grid = Grid();
  const int count = static_cast<int>(pane_.Size());
  // A change of the content's size takes the view back to the top.
  if (count != content_count_ || grid.Columns() != content_columns_) {
    content_count_ = count;
    content_columns_ = grid.Columns();
    verticalScrollBar()->setValue(0);
  }
  // The range ends at the content height minus the viewport height, and never goes below 0: 1000
  // px of content in a 300 px viewport gives 0..700.
  verticalScrollBar()->setRange(0, std::max(0, grid.ContentHeight() - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(grid.LineStep());
}

QPoint ThumbnailGrid::ContentPoint(QPoint point) const {
  // Only y shifts, because there is no horizontal scrolling.
  return point + QPoint(0, verticalScrollBar()->value());
}

QRect ThumbnailGrid::TileViewportRect(int index) const {
  return Grid().TileRect(index).translated(0, -verticalScrollBar()->value());
}

std::pair<int, int> ThumbnailGrid::VisibleItems() const {
  const int top = verticalScrollBar()->value();
  // These are the tiles met by the strip from the scroll position down one viewport height.
  return Grid().TilesBetween(top, top + viewport()->height());
}

void ThumbnailGrid::UpdateItem(const selection::PaneItem& item) {
  const auto& items = pane_.Items();
  const auto [first, last] = VisibleItems();
  // Only tiles on screen are repainted; a tile scrolled off is drawn fresh when it comes back. The
  // loop compares addresses, so the item is found at whatever index it has now.
  for (int index = first; index < last; ++index) {
    if (items[index].get() == &item) viewport()->update(TileViewportRect(index));
  }
}

void ThumbnailGrid::SetDropIndex(int index) {
  if (index == drop_index_) return;
  // Both the old tile and the new one are repainted, so the highlight moves without a full
  // repaint. An index of -1 means no tile.
  const int old = std::exchange(drop_index_, index);
  if (old >= 0) viewport()->update(TileViewportRect(old));
  if (index >= 0) viewport()->update(TileViewportRect(index));
}

void ThumbnailGrid::EnsureVisible(int index) {
  // Indices out of range, including -1, change nothing.
  if (index < 0 || index >= static_cast<int>(pane_.Size())) return;
  const QRect tile = Grid().TileRect(index);
  QScrollBar* bar = verticalScrollBar();
  // The view scrolls as little as needed. A tile above the view comes to the top edge, a tile
  // below comes to the bottom edge, and a tile in full view stays put. With a 300 px viewport at
  // 0, a tile spanning 280..399 sets the value to 399 + 1 - 300 = 100.
  if (tile.top() < bar->value()) {
    bar->setValue(tile.top());
  } else if (tile.bottom() >= bar->value() + viewport()->height()) {
    bar->setValue(tile.bottom() + 1 - viewport()->height());
  }
}

void ThumbnailGrid::ScrollBy(int dy) {
  // QScrollBar clamps the value to its range, so scrolling stops at either end.
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

std::vector<int> ThumbnailGrid::ItemsIn(const QRect& band) const {
  const GridGeometry grid = Grid();
  // QRect's bottom is inclusive, hence the + 1. The rows the band touches are only candidates;
  // each tile is then checked against its own rectangle, so the spacing between tiles does not
  // count.
  const auto [first, last] = grid.TilesBetween(band.top(), band.bottom() + 1);
  std::vector<int> covered;
  for (int index = first; index < last; ++index) {
    if (grid.TileRect(index).intersects(band)) covered.push_back(index);
  }
  return covered;
}

void ThumbnailGrid::ShowBand(const QRect& band) {
  // An equal band causes no repaint, and a null rectangle hides the band.
  if (band == band_) return;
  band_ = band;
  viewport()->update();
}

int ThumbnailGrid::Moved(int index, Move move) const {
  const GridGeometry grid = Grid();
  const int count = static_cast<int>(pane_.Size());
  // With no items, every move gives -1.
  if (count == 0) return -1;
  const int columns = grid.Columns();
  // A page is as many whole rows as the viewport holds, at least 1: a 300 px viewport with a 130
  // px line step gives 2.
  const int pageRows = std::max(1, viewport()->height() / std::max(1, grid.LineStep()));
  switch (move) {
    case Move::Left:
      return grid.Moved(index, GridGeometry::Move::Left);
    case Move::Right:
      return grid.Moved(index, GridGeometry::Move::Right);
    case Move::Up:
      return grid.Moved(index, GridGeometry::Move::Up);
    case Move::Down:
      return grid.Moved(index, GridGeometry::Move::Down);
    case Move::PageUp:
      // Page Up stays in the same column, and index % columns is that column's tile in the first
      // row. With 4 columns and 2 rows per page, moving up from 5 gives max(1, 5 - 8) = 1.
      return std::max(index % columns, index - pageRows * columns);
    case Move::PageDown:
      // Page Down stops at the last item, which may lie in another column.
      return std::min(count - 1, index + pageRows * columns);
    case Move::Home:
      return 0;
    case Move::End:
      return count - 1;
  }
  return index;
}

void ThumbnailGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const PaneSettings& settings = *settings_;
  // The whole viewport is filled first, as WA_OpaquePaintEvent requires.
  painter.fillRect(viewport()->rect(), settings.paneBackground);
  // The tile painter is built for each paint from the current settings snapshot.
  const TilePainter tiles(settings, tile_, limits_, *this, texts_);
  const GridGeometry grid = Grid();
  const int top = verticalScrollBar()->value();
  const auto [first, last] = grid.TilesBetween(top, top + viewport()->height());
  const auto& items = pane_.Items();
  const selection::PaneSelection& selection = pane_.Selection();
  // The pressed rotate button comes from the controller; without a controller, nothing shows
  // pressed.
  const PaneView::Hit pressed = controller_ ? controller_->PressedButton() : PaneView::Hit{};
  TileState state;
  state.gridFocused = hasFocus();
  state.checkMarks = check_marks_;
  for (int index = first; index < last; ++index) {
    const selection::PaneItem& item = *items[index];
    state.hot = index == hot_;
    state.selected = selection.IsSelected(item);
    state.focused = selection.Focused() == &item;
    state.dropHighlighted = index == drop_index_;
    state.leftPressed = pressed.index == index && pressed.part == Part::RotateLeft;
    state.rightPressed = pressed.index == index && pressed.part == Part::RotateRight;
    // Tile rectangles are in content coordinates; subtracting the scroll value places them in the
    // viewport.
    tiles.Paint(painter, grid.TileRect(index).topLeft() - QPoint(0, top), *items[index], state);
  }
  // The band is kept in content coordinates and drawn with the style's focus frame.
  if (!band_.isNull()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = band_.translated(0, -top);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new width can change the column count, so the range is computed again before listeners are
  // told.
  UpdateScrollRange();
  emit visibleItemsChanged();
}

PaneView::Hit ThumbnailGrid::HitTest(QPoint point) const {
  const GridGeometry grid = Grid();
  const QPoint content = ContentPoint(point);
  const int index = grid.TileAt(content);
  // When TileAt finds no tile, the hit is empty.
  if (index < 0) return {};
  const QPoint inTile = content - grid.TileRect(index).topLeft();
  const TilePainter tiles(*settings_, tile_, limits_, *this, texts_);
  selection::PaneItem& item = *pane_.Items()[index];
  // The parts the painter shows depend on hover and check marks, so the same state is rebuilt here
  // to match what was drawn.
  TileState state;
  state.hot = index == hot_;
  state.checkMarks = check_marks_;
  // Parts are tested in priority order: rotate buttons, check box, description line, picture, then
  // the rest of the tile. Each part is tested only where the painter would show it, so a hidden
  // part cannot be hit.
  if (tiles.ShowsRotateButtons(item, state)) {
    if (tile_.rotateLeft.contains(inTile)) return {index, Part::RotateLeft};
    if (tile_.rotateRight.contains(inTile)) return {index, Part::RotateRight};
  }
  if (tiles.ShowsCheckBox(item, state) && tile_.checkBox.contains(inTile)) {
    return {index, Part::CheckBox};
  }
  if (tiles.ShowsDescription(item) && tile_.descriptionLine.contains(inTile)) {
    return {index, Part::Description};
  }
  if (tile_.picture.contains(inTile)) return {index, Part::Picture};
  return {index, Part::Item};
}

void ThumbnailGrid::SetHot(int index) {
  if (index == hot_) return;
  const int old = hot_;
  hot_ = index;
  // After items are removed, the old hot index may lie past the end, so it is checked before its
  // tile is repainted.
  if (old >= 0 && old < static_cast<int>(pane_.Size())) viewport()->update(TileViewportRect(old));
  if (index >= 0) viewport()->update(TileViewportRect(index));
}

void ThumbnailGrid::FollowMouse() {
  // The hot tile is taken again from the last pointer position, for when the content moved under a
  // pointer that stood still.
  SetHot(pointer_ && viewport()->rect().contains(*pointer_) ? HitTest(*pointer_).index : -1);
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
  if (controller_) controller_->MousePress(*event);
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  pointer_ = point;
  // Without the left button, a move only updates the hover. With the button held, the move goes to
  // the controller.
  if (!(event->buttons() & Qt::LeftButton)) {
    SetHot(viewport()->rect().contains(point) ? HitTest(point).index : -1);
    return;
  }
  if (controller_) controller_->MouseMove(*event);
}

void ThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (controller_) controller_->MouseRelease(*event);
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (controller_) controller_->MouseDoubleClick(*event);
}

void ThumbnailGrid::keyPressEvent(QKeyEvent* event) {
  // Keys the controller does not use are ignored, so they reach the parent.
  if (!controller_ || !controller_->KeyPress(*event)) event->ignore();
}

void ThumbnailGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  // After Qt has told readers that the grid took the focus, so that the tile is heard last.
  QTimer::singleShot(0, this, [this] { grid_accessible::FocusEntered(*this); });
}

void ThumbnailGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void ThumbnailGrid::scrollContentsBy(int, int) {
  // Tiles are painted from the scroll position; moving the old pixels first would only be
  // work thrown away. Another tile now lies under a pointer that stood still.
  viewport()->update();
  FollowMouse();
  emit visibleItemsChanged();
}

bool ThumbnailGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) {
    // The pointer has left, so its position is forgotten and later scrolling makes no tile hot.
    pointer_.reset();
    SetHot(-1);
  }
  if (event->type() == QEvent::ToolTip) {
    ShowToolTip(*static_cast<QHelpEvent*>(event));
    // The tooltip is handled here entirely; returning true keeps Qt's default tooltip from
    // showing.
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

QString ThumbnailGrid::ToolTipAt(QPoint point) const {
  const GridGeometry grid = Grid();
  const QPoint content = ContentPoint(point);
  const int index = grid.TileAt(content);
  if (index < 0) return {};
  // A rotate button tells what it does and the key that does the same.
  switch (HitTest(point).part) {
    case Part::RotateLeft:
      return NameWithKey(TileCommand::RotateClockwise);
    case Part::RotateRight:
      return NameWithKey(TileCommand::RotateCounterClockwise);
    default:
      break;
  }
  // Away from the rotate buttons, the tip is whatever the painter's CutTextAt returns for the
  // point within the tile.
  const TilePainter tiles(*settings_, tile_, limits_, *this, texts_);
  return tiles.CutTextAt(content - grid.TileRect(index).topLeft(), *pane_.Items()[index]);
}

void ThumbnailGrid::ShowToolTip(const QHelpEvent& event) {
  const QString text = ToolTipAt(event.pos());
  // An empty text hides any tip still showing.
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // The tip goes when the pointer leaves the tile.
  const int index = Grid().TileAt(ContentPoint(event.pos()));
  QToolTip::showText(event.globalPos(), text, viewport(), TileViewportRect(index));
}

}  // namespace ui
