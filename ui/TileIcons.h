#pragma once

#include <QPixmap>
#include <filesystem>

namespace ui {

// The pictures tiles and rows show besides previews: the icons the shell names (decoded once
// and kept), the fallback icon of an item whose icon is not known yet, and the rotate
// buttons.
class TileIcons final {
 public:
  // The icon in `file` at `size` x `size`; the fallback when the file cannot be read.
  static QPixmap FromFile(const std::filesystem::path& file, int size);
  // A blank page with a folded corner, 32 x 32.
  static QPixmap Fallback();
  // 16 x 16: a turning arrow, clockwise on the left button and counter-clockwise on the
  // right one (the way each turns the picture), drawn sunk while pressed.
  static QPixmap RotateButton(bool left, bool pressed);
};

}  // namespace ui
