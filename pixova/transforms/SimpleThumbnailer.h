#pragma once

#include "pixova/transforms/IThumbnailCreatorImpl.h"

namespace Pixova {

// Nearest-pixel thumbnails: every thumbnail pixel is the first source pixel that maps to it.
class SimpleThumbnailer final : public IThumbnailCreatorImpl {
 public:
  SimpleThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight, PixelFormat format,
                    const ColorMap* palette, BitmapData* thumbnail);

  void AddScanline(std::uint32_t row, const std::uint8_t* bytes) override;

 private:
  // For each source row (column) the thumbnail row (column) it fills, or -1.
  static std::vector<std::int32_t> Table(std::uint32_t imageSize, std::uint32_t thumbSize);

  std::vector<std::int32_t> row_table_;
  std::vector<std::int32_t> column_table_;
};

}  // namespace Pixova
