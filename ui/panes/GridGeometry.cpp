/*
 * Maps between tile indices, content pixels and arrow-key moves for a grid of equal tiles laid out
 * row by row. The constructor fixes the column count from the width, and every other method works
 * its answer out from columns, tile size, spacing and count. A new geometry is therefore built
 * whenever any of these change.
 */
#include "ui/panes/GridGeometry.h"

#include <algorithm>

namespace ui {

// Example: width 500, tile 100 wide, hs 10 gives (500 - 10) / 110 = 4 columns. The inner max
// avoids a division by zero; the outer one keeps one column when not even one tile fits. A
// negative count becomes 0.
GridGeometry::GridGeometry(int clientWidth, QSize tile, int hs, int vs, int count)
    : columns_(std::max(1, (clientWidth - hs) / std::max(1, tile.width() + hs))),
      tile_(tile),
      hs_(hs),
      vs_(vs),
      count_(std::max(count, 0)) {}

QRect GridGeometry::TileRect(int index) const {
  const int row = index / columns_;
  const int column = index % columns_;
  const int left = hs_ + column * (tile_.width() + hs_);
  const int top = vs_ + row * (tile_.height() + vs_);
  return QRect(QPoint(left, top), tile_);
}

int GridGeometry::ContentHeight() const {
  return std::max(1, vs_ + Rows() * (tile_.height() + vs_));
}

int GridGeometry::LineStep() const {
  // Example: vs 8, tile height 100, 3 rows: ContentHeight 332, and 332 / 3 = 110.
  return Rows() == 0 ? 1 : std::max(1, ContentHeight() / Rows());
}

int GridGeometry::TileAt(QPoint point) const {
  const int pitchX = tile_.width() + hs_;
  const int pitchY = tile_.height() + vs_;
  if (point.x() < hs_ || point.y() < vs_ || pitchX <= 0 || pitchY <= 0) return -1;
  const int column = (point.x() - hs_) / pitchX;
  const int row = (point.y() - vs_) / pitchY;
  if (column >= columns_) return -1;
  const int index = row * columns_ + column;
  // A point in the gap right of or below a tile still falls into that tile's cell. With tile width
  // 100 and hs 10, x = 115 gives column 0, whose rectangle spans x 10 to 109, so the result is -1.
  if (index >= count_ || !TileRect(index).contains(point)) return -1;
  return index;
}

std::pair<int, int> GridGeometry::TilesBetween(int top, int bottom) const {
  const int pitchY = std::max(1, tile_.height() + vs_);
  const int firstRow = std::max(0, (top - vs_) / pitchY);
  const int lastRow = std::max(0, (bottom - vs_) / pitchY);
  // Example: 4 columns, rows 1 to 2 give {4, 12}, each capped at the count.
  return {std::min(count_, firstRow * columns_), std::min(count_, (lastRow + 1) * columns_)};
}

int GridGeometry::Moved(int index, Move move) const {
  if (count_ == 0) return -1;
  // An index out of range moves to the first tile; an empty grid has nowhere to go.
  if (index < 0 || index >= count_) return 0;
  const int column = index % columns_;
  const int lastRow = Rows() - 1;
  switch (move) {
    case Move::Left:
      return column > 0 ? index - 1 : index;
    case Move::Right:
      // Example: count 10, 4 columns: Right from tile 9 goes to 7.
      if (index == count_ - 1) {
        // The last tile of a grid of several rows steps to the end of the row above.
        return index / columns_ == lastRow && lastRow > 0 ? lastRow * columns_ - 1 : index;
      }
      return column < columns_ - 1 ? index + 1 : index;
    case Move::Up:
      return index >= columns_ ? index - columns_ : index;
    case Move::Down:
      if (index / columns_ == lastRow) return index;
      // Example: count 10, 4 columns: Down from 6 stops at 9, the last tile, because tile 10 does
      // not exist.
      return std::min(index + columns_, count_ - 1);
  }
  return index;
}

}  // namespace ui
