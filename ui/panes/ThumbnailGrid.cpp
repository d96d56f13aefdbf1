#include "ui/panes/ThumbnailGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <chrono>

#include "selection/Pane.h"
#include "selection/PaneItem.h"
#include "selection/PaneLoader.h"
#include "selection/SelectionHost.h"
#include "ui/panes/TilePainter.h"

namespace ui {
namespace {

constexpr int kBandGrowth = 1;
// How often the band scrolls the grid while the pointer rests above or below it.
constexpr std::chrono::milliseconds kAutoScrollInterval{50};

QRect Normalised(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
      .adjusted(-kBandGrowth, -kBandGrowth, kBandGrowth, kBandGrowth);
}

}  // namespace

ThumbnailGrid::ThumbnailGrid(selection::SelectionHost& host, selection::LimitChecker& limits,
                             selection::Pane& pane, selection::PaneLoader* loader,
                             std::shared_ptr<const PaneSettings> settings, QWidget* parent)
    : QAbstractScrollArea(parent), host_(host), limits_(limits), pane_(pane), loader_(loader) {
  SetSettings(std::move(settings));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  auto_scroll_.setInterval(kAutoScrollInterval);
  connect(&auto_scroll_, &QTimer::timeout, this, [this] {
    if (band_start_) ExtendBand(band_pointer_);
  });
  Rebuild();
}

bool ThumbnailGrid::Busy() const {
  return host_.GetBusyState() != upload::BusyIdle;
}

void ThumbnailGrid::SetSettings(std::shared_ptr<const PaneSettings> settings) {
  settings_ = std::move(settings);
  tile_ = TileGeometry::Make(settings_->previewSize, settings_->showFileNames,
                             settings_->showDescriptions,
                             static_cast<int>(settings_->meterFormats.size()));
  UpdateScrollRange();
  viewport()->update();
}

GridGeometry ThumbnailGrid::Grid() const {
  return GridGeometry(viewport()->width(), tile_.size, settings_->horizontalSpacing,
                      settings_->verticalSpacing, static_cast<int>(pane_.Size()));
}

void ThumbnailGrid::Rebuild() {
  hot_ = -1;
  pressed_button_.reset();
  if (anchor_ >= static_cast<int>(pane_.Size())) anchor_ = -1;
  UpdateScrollRange();
  viewport()->update();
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
  verticalScrollBar()->setRange(0, std::max(0, grid.ContentHeight() - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(grid.LineStep());
}

QPoint ThumbnailGrid::ContentPoint(QPoint viewportPoint) const {
  return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

QRect ThumbnailGrid::TileViewportRect(int index) const {
  return Grid().TileRect(index).translated(0, -verticalScrollBar()->value());
}

int ThumbnailGrid::FocusedIndex() const {
  const auto& items = pane_.Items();
  const auto found =
      std::find_if(items.begin(), items.end(), [](const auto& item) { return item->IsFocused(); });
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

void ThumbnailGrid::UpdateItem(const selection::PaneItem& item) {
  const auto& items = pane_.Items();
  const GridGeometry grid = Grid();
  const auto [first, last] = grid.TilesBetween(verticalScrollBar()->value(),
                                               verticalScrollBar()->value() + viewport()->height());
  for (int index = first; index < last; ++index) {
    if (items[index].get() == &item) viewport()->update(TileViewportRect(index));
  }
}

void ThumbnailGrid::EnsureVisible(int index) {
  if (index < 0 || index >= static_cast<int>(pane_.Size())) return;
  const QRect tile = Grid().TileRect(index);
  QScrollBar* bar = verticalScrollBar();
  if (tile.top() < bar->value()) {
    bar->setValue(tile.top());
  } else if (tile.bottom() >= bar->value() + viewport()->height()) {
    bar->setValue(tile.bottom() + 1 - viewport()->height());
  }
}

void ThumbnailGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const PaneSettings& settings = *settings_;
  painter.fillRect(viewport()->rect(), settings.paneBackground);
  const TilePainter tiles(settings, tile_, limits_, *this, texts_);
  const GridGeometry grid = Grid();
  const int top = verticalScrollBar()->value();
  const auto [first, last] = grid.TilesBetween(top, top + viewport()->height());
  const auto& items = pane_.Items();
  if (loader_ && first < last) {
    // What is on screen loads first.
    const std::span<const std::shared_ptr<selection::PaneItem>> shown(items.data() + first,
                                                                      last - first);
    loader_->Prioritize(shown, selection::kPreview);
    loader_->Prioritize(shown, selection::kTypeAndIcon);
  }
  TileState state;
  state.gridFocused = hasFocus();
  state.checkMarks = check_marks_;
  for (int index = first; index < last; ++index) {
    state.hot = index == hot_;
    state.leftPressed =
        pressed_button_ && pressed_button_->first == index && pressed_button_->second < 0;
    state.rightPressed =
        pressed_button_ && pressed_button_->first == index && pressed_button_->second > 0;
    tiles.Paint(painter, grid.TileRect(index).topLeft() - QPoint(0, top), *items[index], state);
  }
  if (band_start_) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = QRect(band_rect_)
                     .adjusted(kBandGrowth, kBandGrowth, -kBandGrowth, -kBandGrowth)
                     .translated(0, -top);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

std::pair<int, ThumbnailGrid::Part> ThumbnailGrid::HitTest(QPoint viewportPoint) const {
  const GridGeometry grid = Grid();
  const QPoint content = ContentPoint(viewportPoint);
  const int index = grid.TileAt(content);
  if (index < 0) return {-1, Part::None};
  const QPoint inTile = content - grid.TileRect(index).topLeft();
  const TilePainter tiles(*settings_, tile_, limits_, *this, texts_);
  const TileGeometry& tile = tile_;
  selection::PaneItem& item = *pane_.Items()[index];
  TileState state;
  state.hot = index == hot_;
  state.checkMarks = check_marks_;
  if (tiles.ShowsRotateButtons(item, state)) {
    if (tile.rotateLeft.contains(inTile)) return {index, Part::RotateLeft};
    if (tile.rotateRight.contains(inTile)) return {index, Part::RotateRight};
  }
  if (tiles.ShowsCheckBox(item, state) && tile.checkBox.contains(inTile)) {
    return {index, Part::CheckBox};
  }
  if (tiles.ShowsDescription(item) && tile.descriptionLine.contains(inTile)) {
    return {index, Part::Description};
  }
  if (tile.picture.contains(inTile)) return {index, Part::Picture};
  return {index, Part::Other};
}

void ThumbnailGrid::SetFocusedItem(int index) {
  const auto& items = pane_.Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) items[i]->SetFocused(i == index);
}

void ThumbnailGrid::NotifySelection(bool changed) {
  viewport()->update();
  if (changed) emit selectionChanged();
}

void ThumbnailGrid::SelectOnly(int index) {
  bool changed = false;
  const auto& items = pane_.Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    changed |= items[i]->IsSelected() != (i == index);
    items[i]->SetSelected(i == index);
  }
  NotifySelection(changed);
}

void ThumbnailGrid::SelectRange(int from, int to) {
  if (from < 0) from = to;
  const auto [low, high] = std::minmax(from, to);
  bool changed = false;
  const auto& items = pane_.Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const bool in = i >= low && i <= high;
    changed |= items[i]->IsSelected() != in;
    items[i]->SetSelected(in);
  }
  NotifySelection(changed);
}

void ThumbnailGrid::SetHot(int index) {
  if (index == hot_) return;
  const int old = hot_;
  hot_ = index;
  if (old >= 0 && old < static_cast<int>(pane_.Size())) viewport()->update(TileViewportRect(old));
  if (index >= 0) viewport()->update(TileViewportRect(index));
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
  if (Busy()) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  const auto [index, part] = HitTest(point);
  if (event->button() != Qt::LeftButton) {
    // A right press picks the tile under it for the menu that follows.
    if (event->button() == Qt::RightButton && index >= 0 && !pane_.Items()[index]->IsSelected()) {
      SetFocusedItem(index);
      anchor_ = index;
      SelectOnly(index);
    }
    return;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (index >= 0) {
    if (part == Part::RotateLeft || part == Part::RotateRight) {
      pressed_button_ = std::make_pair(index, part == Part::RotateLeft ? -1 : 1);
      viewport()->update(TileViewportRect(index));
      return;
    }
    if (part == Part::CheckBox) {
      emit checkToggled(index);
      return;
    }
    if (check_marks_ && !pane_.Items()[index]->IsFolder() && !settings_->enableFileViewer) {
      // Without a file viewer a press anywhere on a file's tile is a press on its box.
      SetFocusedItem(index);
      anchor_ = index;
      viewport()->update();
      emit checkToggled(index);
      return;
    }
    if (part == Part::Description) {
      emit descriptionRequested(index);
      return;
    }
  }
  if ((modifiers & Qt::ShiftModifier) && index >= 0) {
    SetFocusedItem(index);
    SelectRange(anchor_, index);
    return;
  }
  if (index >= 0) {
    SetFocusedItem(index);
    anchor_ = index;
  }
  const bool keep =
      (modifiers & Qt::ControlModifier) || (index >= 0 && pane_.Items()[index]->IsSelected());
  if (!keep) {
    bool changed = false;
    for (const auto& item : pane_.Items()) {
      changed |= item->IsSelected();
      item->SetSelected(false);
    }
    if (changed) emit selectionChanged();
  }
  if (drag_source_ && index >= 0 && part == Part::Picture) {
    // Selected files may be dragged away; the band waits for the first move.
    drag_start_ = point;
    if (pane_.Items()[index]->IsSelected()) {
      viewport()->update();
      return;
    }
  }
  band_ctrl_ = (modifiers & Qt::ControlModifier) != 0;
  band_start_ = ContentPoint(point);
  band_rect_ = QRect();
  FollowPointer(point);
}

void ThumbnailGrid::FollowPointer(QPoint viewportPoint) {
  band_pointer_ = viewportPoint;
  ExtendBand(viewportPoint);
  const bool outside = viewportPoint.y() < 0 || viewportPoint.y() >= viewport()->height();
  if (outside && !auto_scroll_.isActive()) {
    auto_scroll_.start();
  } else if (!outside) {
    auto_scroll_.stop();
  }
}

void ThumbnailGrid::ExtendBand(QPoint viewportPoint) {
  QScrollBar* bar = verticalScrollBar();
  // Outside the area the grid scrolls towards the pointer by its distance.
  if (viewportPoint.y() < 0) {
    bar->setValue(bar->value() + viewportPoint.y());
  } else if (viewportPoint.y() >= viewport()->height()) {
    bar->setValue(bar->value() + viewportPoint.y() - viewport()->height() + 1);
  }
  band_end_ = ContentPoint(viewportPoint);
  const QRect band = Normalised(*band_start_, band_end_);
  const GridGeometry grid = Grid();
  const QRect both = band_rect_.isNull() ? band : band.united(band_rect_);
  const auto [first, last] = grid.TilesBetween(both.top(), both.bottom() + 1);
  bool changed = false;
  const auto& items = pane_.Items();
  for (int index = first; index < last; ++index) {
    const QRect tile = grid.TileRect(index);
    const bool was = !band_rect_.isNull() && tile.intersects(band_rect_);
    const bool is = tile.intersects(band);
    if (was == is) continue;
    selection::PaneItem& item = *items[index];
    const bool select = band_ctrl_ ? !item.IsSelected() : is;
    changed |= item.IsSelected() != select;
    item.SetSelected(select);
  }
  band_rect_ = band;
  NotifySelection(changed);
}

void ThumbnailGrid::EndBand() {
  auto_scroll_.stop();
  band_start_.reset();
  band_rect_ = QRect();
  viewport()->update();
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) {
    SetHot(viewport()->rect().contains(point) ? HitTest(point).first : -1);
    return;
  }
  if (drag_start_) {
    if ((point - *drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
      const int index = HitTest(*drag_start_).first;
      drag_start_.reset();
      if (index >= 0) {
        // The press picks the tile it was on before the files leave.
        if (!pane_.Items()[index]->IsSelected()) {
          pane_.Items()[index]->SetSelected(true);
          NotifySelection(true);
        }
        emit dragRequested();
      }
    }
    return;
  }
  if (band_start_) FollowPointer(point);
}

void ThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (pressed_button_) {
    const auto [index, direction] = *pressed_button_;
    pressed_button_.reset();
    viewport()->update(TileViewportRect(index));
    const auto [released, part] = HitTest(point);
    // The left button turns clockwise, the right one counter-clockwise.
    if (released == index && (part == Part::RotateLeft || part == Part::RotateRight)) {
      emit rotateRequested(index, direction < 0 ? 90 : -90);
    }
    return;
  }
  if (drag_start_) {
    // No drag: the press selects the tile under it, as a band of one point.
    drag_start_.reset();
    const int index = HitTest(point).first;
    if (index >= 0 && !(event->modifiers() & Qt::ControlModifier)) SelectOnly(index);
  }
  EndBand();
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (Busy() || event->button() != Qt::LeftButton) return;
  const auto [index, part] = HitTest(event->position().toPoint());
  if (index < 0) return;
  switch (part) {
    case Part::CheckBox:
      emit checkToggled(index);
      break;
    case Part::RotateLeft:
    case Part::RotateRight:
      emit rotateRequested(index, part == Part::RotateLeft ? 90 : -90);
      break;
    case Part::Description:
      emit descriptionRequested(index);
      break;
    default:
      emit itemActivated(index);
      break;
  }
}

void ThumbnailGrid::keyPressEvent(QKeyEvent* event) {
  GridGeometry::Move move;
  switch (event->key()) {
    case Qt::Key_Left:
      move = GridGeometry::Move::Left;
      break;
    case Qt::Key_Right:
      move = GridGeometry::Move::Right;
      break;
    case Qt::Key_Up:
      move = GridGeometry::Move::Up;
      break;
    case Qt::Key_Down:
      move = GridGeometry::Move::Down;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  if (Busy() || pane_.Size() == 0) return;
  const int focused = FocusedIndex();
  if (focused < 0) {
    SetFocusedItem(0);
    anchor_ = 0;
    SelectOnly(0);
    EnsureVisible(0);
    return;
  }
  const int target = Grid().Moved(focused, move);
  SetFocusedItem(target);
  if (event->modifiers() & Qt::ShiftModifier) {
    SelectRange(anchor_, target);
  } else if (event->modifiers() & Qt::ControlModifier) {
    viewport()->update();
  } else {
    anchor_ = target;
    SelectOnly(target);
  }
  EnsureVisible(target);
}

void ThumbnailGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ThumbnailGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void ThumbnailGrid::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  SetHot(-1);
}

void ThumbnailGrid::scrollContentsBy(int, int) {
  // Tiles are painted from the scroll position; moving the old pixels first would only be
  // work thrown away.
  viewport()->update();
}

bool ThumbnailGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) SetHot(-1);
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace ui
