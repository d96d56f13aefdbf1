#pragma once

#include <QIcon>
#include <QPixmap>
#include <filesystem>

namespace ui {

// The pictures tiles and rows show besides previews: the icons the shell names (decoded once
// and kept), the fallback icon of an item whose icon is not known yet, and the rotate
// buttons. Sizes are in layout pixels; the pictures are made for the screen's own pixels at
// the device pixel ratio asked for, so that they are never a small picture scaled up.
class TileIcons final {
 public:
  // The icon in `file` at `size` x `size`, drawn from the picture its theme has for that
  // many screen pixels where it has one; the fallback when no picture can be read.
  static QPixmap FromFile(const std::filesystem::path& file, int size, qreal ratio);
  // The icon in `file` in every size its theme has up to `size` at the highest ratio a
  // screen is likely to have: a view draws it for its own screen.
  static QIcon IconOf(const std::filesystem::path& file, int size);
  // A blank page with a folded corner, made for 32 x 32.
  static QIcon Fallback();
  static QPixmap Fallback(int size, qreal ratio);
  // 16 x 16: a turning arrow, clockwise on the left button and counter-clockwise on the
  // right one (the way each turns the picture), drawn sunk while pressed.
  static QPixmap RotateButton(bool left, bool pressed, qreal ratio);
};

}  // namespace ui
