#pragma once

#include <array>

#include "pixova/transforms/Transform.h"

namespace Pixova {

// Cuts a rectangle out of a bitmap. The rectangle may reach beyond the picture; the parts
// outside take the fill colour. Accepts every pixel format.
class CropTransform final : public Transform {
 public:
  // Five 16-bit channels: blue, green, red, alpha and a fifth (white without opacity at
  // construction).
  using FillColor = std::array<std::uint16_t, 5>;

  // right < left or bottom < top raises ArgumentException ("Rectangle").
  void SetCropRectangle(const Rect& rectangle);
  void SetFillColor(const FillColor& color) { fill_ = color; }

  // The fill colour as one pixel of `format`, in `pResult` (at least 10 bytes).
  static void ConvertColorToFormat(const FillColor& color, PixelFormat format,
                                   std::uint8_t* pResult);

 protected:
  void AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) override;
  void ApplyTransformInternal() override;

 private:
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
  FillColor fill_ = {65535, 65535, 65535, 0, 0};
  std::uint32_t fill_index_ = 0;
};

}  // namespace Pixova
