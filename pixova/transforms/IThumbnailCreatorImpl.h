#pragma once

#include <cstdint>
#include <vector>

#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/transforms/IThumbnailCreator.h"

namespace Pixova {

// What the row-fed thumbnailers share: the picture's size, format and palette, the
// Format32bppArgb thumbnail they fill, and the conversion of a row to 32-bit ARGB.
class IThumbnailCreatorImpl : public IThumbnailCreator {
 public:
  IThumbnailCreatorImpl(std::uint32_t uintImageWidth, std::uint32_t uintImageHeight,
                        PixelFormat format, const ColorMap* pImageColorMap,
                        BitmapData* pThumbBitmapData);

 protected:
  // The row in Format32bppArgb (the row itself when it already is).
  const std::uint8_t* ToArgb(const std::uint8_t* bytes);

  std::uint32_t image_width_;
  std::uint32_t image_height_;
  PixelFormat format_;
  BitmapData& thumbnail_;
  std::uint32_t thumb_width_;
  std::uint32_t thumb_height_;
  std::uint32_t rows_received_ = 0;

 private:
  ColorSpaceManager converter_;
  std::vector<std::uint8_t> argb_row_;
};

}  // namespace Pixova
