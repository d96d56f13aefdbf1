/*
 * Builds nearest-pixel thumbnails. The constructor precomputes, for each source row and column,
 * the thumbnail row or column it fills. AddScanline then converts each arriving scanline to 4-byte
 * ARGB and copies only the mapped pixels into the thumbnail row. Rows that map nowhere are counted
 * but otherwise skipped.
 */
#include "pixova/transforms/SimpleThumbnailer.h"

#include <cmath>
#include <cstring>

namespace Pixova {

SimpleThumbnailer::SimpleThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                     PixelFormat format, const ColorMap* palette,
                                     BitmapData* thumbnail)
    : IThumbnailCreatorImpl(imageWidth, imageHeight, format, palette, thumbnail),
      row_table_(Table(imageHeight, thumb_height_)),
      column_table_(Table(imageWidth, thumb_width_)) {}

std::vector<std::int32_t> SimpleThumbnailer::Table(std::uint32_t imageSize,
                                                   std::uint32_t thumbSize) {
  std::vector<std::int32_t> table(imageSize, -1);
  const long double step = static_cast<long double>(thumbSize) / imageSize;
  long double sum = 0;
  std::int64_t previous = -1;
  for (std::uint32_t i = 0; i < imageSize; ++i, sum += step) {
    const auto value = static_cast<std::int64_t>(std::trunc(sum));
    // Only the first index at which the truncated sum changes gets a target. For example,
    // imageSize 4 and thumbSize 2 give a step of 0.5 and sums 0, 0.5, 1 and 1.5, which truncate to
    // 0, 0, 1 and 1, so the table is 0, -1, 1, -1. The value < thumbSize test keeps accumulated
    // drift from producing a column past the thumbnail's edge.
    if (value != previous && value < thumbSize) table[i] = static_cast<std::int32_t>(value);
    previous = value;
  }
  return table;
}

void SimpleThumbnailer::AddScanline(std::uint32_t row, const std::uint8_t* bytes) {
  // Rows outside the image are ignored and not counted as received.
  if (row >= image_height_) return;
  ++rows_received_;
  const std::int32_t target = row_table_[row];
  if (target < 0) return;
  // The converted row has 4 bytes per pixel, which is what the ×4 offsets below assume.
  const std::uint8_t* argb = ToArgb(bytes);
  std::uint8_t* out = thumbnail_.GetScanlineRef(static_cast<std::uint32_t>(target));
  for (std::uint32_t x = 0; x < image_width_; ++x) {
    if (column_table_[x] >= 0) {
      std::memcpy(out + std::size_t(column_table_[x]) * 4, argb + std::size_t{x} * 4, 4);
    }
  }
}

}  // namespace Pixova
