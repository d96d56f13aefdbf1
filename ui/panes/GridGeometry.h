#pragma once

#include <QRect>
#include <QSize>

namespace ui {

// The thumbnail grid's arrangement: tiles of one size in rows, `hs` and `vs` pixels apart
// and from the edges, as many columns as the width holds (at least one). Rectangles are in
// content coordinates; the grid scrolls only vertically.
class GridGeometry final {
 public:
  enum class Move { Left, Right, Up, Down };

  GridGeometry(int clientWidth, QSize tile, int hs, int vs, int count);

  int Columns() const { return columns_; }
  int Rows() const { return (count_ + columns_ - 1) / columns_; }
  QRect TileRect(int index) const;
  // vs + rows x (H + vs), at least 1.
  int ContentHeight() const;
  // One row pitch, at least 1.
  int LineStep() const;
  // The tile whose rectangle holds `point`; -1 between tiles.
  int TileAt(QPoint point) const;
  // The first and one past the last tile whose rows meet content rows [top, bottom).
  std::pair<int, int> TilesBetween(int top, int bottom) const;
  // The tile an arrow key moves to from `index`.
  int Moved(int index, Move move) const;

 private:
  int columns_;
  QSize tile_;
  int hs_;
  int vs_;
  int count_;
};

}  // namespace ui
