#pragma once

#include "pixova/transforms/Transform.h"

namespace Pixova {

// Turns a bitmap into one of its eight orientations: 0 none, 1 rotate 90 clockwise,
// 2 rotate 180, 3 rotate 270, 4 mirror left-right, 5 transpose, 6 mirror top-bottom,
// 7 transverse. Accepts every pixel format.
class FlipAndRotateTransform final : public Transform {
 public:
  // A code outside 0-7 raises ArgumentException ("Mode") and leaves the mode unchanged.
  void SetMode(std::int32_t mode);
  std::int32_t GetMode() const { return mode_; }

  // The one code that does what `first` and then `then` do. A code is k quarter turns
  // clockwise followed, for codes 4-7, by a left-right mirror (k = code % 4).
  static std::int32_t Compose(std::int32_t first, std::int32_t then);
  // Whether the code swaps width and height.
  static bool SwapsSides(std::int32_t mode) { return mode % 2 == 1; }

  // The source pixel (column, row) that destination pixel (x, y) shows, for a source of
  // width x height.
  static void SourcePixel(std::int32_t mode, std::uint32_t width, std::uint32_t height,
                          std::uint32_t x, std::uint32_t y, std::uint32_t& column,
                          std::uint32_t& row);

 protected:
  void AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) override;
  void ApplyTransformInternal() override;

 private:
  std::int32_t mode_ = 0;
};

}  // namespace Pixova
