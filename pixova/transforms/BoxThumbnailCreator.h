#pragma once

#include <vector>

#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/transforms/IThumbnailCreator.h"

namespace Pixova {

// Makes a thumbnail by averaging the block of source pixels that falls on each thumbnail
// pixel. Holds one source row (converted to Format32bppArgb) and one row of sums.
class BoxThumbnailCreator final : public IThumbnailCreator {
 public:
  BoxThumbnailCreator(std::uint32_t width, std::uint32_t height, PixelFormat format,
                      const ColorMap* palette, BitmapData& thumbnail);

  void AddScanline(std::uint32_t row, const std::uint8_t* bytes) override;

 private:
  void FlushRow(std::uint32_t targetRow);

  std::uint32_t width_;
  std::uint32_t height_;
  BitmapData& thumbnail_;
  ColorSpaceManager converter_;
  std::vector<std::uint8_t> argb_;
  std::vector<std::uint32_t> column_of_;
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint32_t> counts_;
  std::int64_t pending_row_ = -1;
};

}  // namespace Pixova
