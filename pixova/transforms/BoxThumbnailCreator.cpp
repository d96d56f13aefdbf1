/*
 * Builds a thumbnail by box averaging. Each source row is converted to 32bpp ARGB, and its pixels
 * are added to the sums of the thumbnail columns they fall in. When the rows move on to the next
 * thumbnail row, FlushRow writes the rounded averages and clears the sums. Rows therefore have to
 * come in ascending order; the last row flushes whatever is pending.
 */
#include "pixova/transforms/BoxThumbnailCreator.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

BoxThumbnailCreator::BoxThumbnailCreator(std::uint32_t width, std::uint32_t height,
                                         PixelFormat format, const ColorMap* palette,
                                         BitmapData& thumbnail)
    : width_(width), height_(height), thumbnail_(thumbnail) {
  // Only a 32bpp ARGB thumbnail with allocated pixels is accepted, since the averages are written
  // as 4-byte pixels.
  if (thumbnail.GetPixelFormat() != Format32bppArgb || !thumbnail.GetPixels()) {
    Raise(ArgumentException(u"objThumbnail", u"instance is empty"));
  }
  converter_.SetColorManaged(false);
  converter_.InitializePerScanlineHandling(format, Format32bppArgb, width, palette);
  argb_.resize(std::size_t{width} * 4);
  column_of_.resize(width);
  const std::uint32_t target = thumbnail.GetWidth();
  for (std::uint32_t x = 0; x < width; ++x) {
    // The 64-bit product keeps x * target from overflowing; width 5 onto 2 maps columns 0-2 to 0
    // and 3-4 to 1.
    column_of_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * target / width);
  }
  sums_.assign(std::size_t{target} * 4, 0);
  counts_.assign(target, 0);
}

void BoxThumbnailCreator::AddScanline(std::uint32_t row, const std::uint8_t* bytes) {
  if (row >= height_) Raise(ArgumentOutOfRangeException(u"uintRow"));
  const auto targetRow =
      static_cast<std::uint32_t>(std::uint64_t{row} * thumbnail_.GetHeight() / height_);
  if (pending_row_ >= 0 && targetRow != pending_row_)
    FlushRow(static_cast<std::uint32_t>(pending_row_));
  pending_row_ = targetRow;
  converter_.TransformScanline(bytes, argb_.data(), width_);
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint32_t column = column_of_[x];
    const std::uint8_t* p = &argb_[std::size_t{x} * 4];
    std::uint64_t* sum = &sums_[std::size_t{column} * 4];
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
    sum[3] += p[3];
    ++counts_[column];
  }
  // The last row is flushed here, since no later row will change the target row.
  if (row + 1 == height_) FlushRow(targetRow);
}

void BoxThumbnailCreator::FlushRow(std::uint32_t targetRow) {
  std::uint8_t* out = thumbnail_.GetScanlineRef(targetRow);
  for (std::uint32_t x = 0; x < thumbnail_.GetWidth(); ++x) {
    // A column no source pixel reached divides by 1 and comes out 0; adding count/2 rounds to
    // nearest, e.g. sum 7 over 2 gives (7 + 1) / 2 = 4.
    const std::uint32_t count = std::max(counts_[x], 1u);
    for (int c = 0; c < 4; ++c) {
      out[std::size_t{x} * 4 + c] =
          static_cast<std::uint8_t>((sums_[std::size_t{x} * 4 + c] + count / 2) / count);
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  std::fill(counts_.begin(), counts_.end(), 0);
  pending_row_ = -1;
}

}  // namespace Pixova
