/*
 * Builds a thumbnail by averaging samples. For each thumbnail row and column, the constructor
 * picks n evenly spaced source rows and columns. Each incoming row that was picked adds its
 * sampled pixels to the sums of the one thumbnail row it feeds. When the last source row arrives,
 * Finish divides every sum by the number of samples taken. A thumbnail of the picture's own size
 * just copies rows.
 */
#include "pixova/transforms/AnisotropicThumbnailer.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"

namespace Pixova {
namespace {

// Keeps a sample position inside 0..size-1; for example 10 with size 8 becomes 7.
std::uint32_t Clamp(std::int64_t value, std::uint32_t size) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{size} - 1));
}

}  // namespace

AnisotropicThumbnailer::AnisotropicThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                               PixelFormat format, const ColorMap* palette,
                                               BitmapData* thumbnail, std::uint32_t samples)
    : IThumbnailCreatorImpl(imageWidth, imageHeight, format, palette, thumbnail), n_(samples) {
  if (thumb_height_ > image_height_) {
    Raise(ArgumentException(u"thumbnail height",
                            u"Thumbnail height cannot be larger than image's height."));
  }
  if (thumb_width_ > image_width_) {
    Raise(ArgumentException(u"thumbnail width",
                            u"Thumbnail width cannot be larger than image's width."));
  }
  pass_through_ = thumb_width_ == image_width_ && thumb_height_ == image_height_;
  if (pass_through_) return;

  row_target_.assign(image_height_, -1);
  // Example: height 8, thumbnail 3, n = 2 gives e = 8/3. Rows 0 and 1 feed row 0, rows 3 and 4
  // feed row 1, rows 5 and 7 feed row 2, and rows 2 and 6 feed none.
  const double e = double(image_height_) / thumb_height_;
  for (std::uint32_t i = 0; i < thumb_height_; ++i) {
    for (std::uint32_t k = 0; k < n_; ++k) {
      // A row chosen for several thumbnail rows feeds the last of them.
      row_target_[Clamp(Round(k * e / n_ + i * e), image_height_)] = static_cast<std::int32_t>(i);
    }
  }
  sample_count_.assign(thumb_height_, 0);
  for (std::int32_t target : row_target_) {
    // Each feeding row adds one sample per sampled column, so in the example thumbnail row 0
    // counts 2 rows x 2 = 4.
    if (target >= 0) sample_count_[target] += n_;
  }
  const double ex = double(image_width_) / thumb_width_;
  source_columns_.resize(std::size_t{thumb_width_} * n_);
  for (std::uint32_t x = 0; x < thumb_width_; ++x) {
    for (std::uint32_t k = 0; k < n_; ++k) {
      // Columns are chosen the same way with the width ratio; column x keeps its n positions at x
      // * n + k.
      source_columns_[std::size_t{x} * n_ + k] = Clamp(Round(k * ex / n_ + x * ex), image_width_);
    }
  }
  sums_.assign(std::size_t{thumb_width_} * thumb_height_ * 4, 0);
}

void AnisotropicThumbnailer::AddScanline(std::uint32_t row, const std::uint8_t* bytes) {
  // Rows past the picture are ignored rather than raised.
  if (row >= image_height_) return;
  ++rows_received_;
  if (pass_through_) {
    // At equal size the converted row is the thumbnail row.
    std::memcpy(thumbnail_.GetScanlineRef(row), ToArgb(bytes), std::size_t{image_width_} * 4);
    return;
  }
  const std::int32_t target = row_target_[row];
  if (target >= 0) {
    const std::uint8_t* argb = ToArgb(bytes);
    std::uint16_t* sums = sums_.data() + std::size_t(target) * thumb_width_ * 4;
    for (std::uint32_t x = 0; x < thumb_width_; ++x) {
      for (std::uint32_t k = 0; k < n_; ++k) {
        const std::uint8_t* pixel =
            argb + std::size_t{source_columns_[std::size_t{x} * n_ + k]} * 4;
        for (int c = 0; c < 4; ++c)
          sums[x * 4 + c] = static_cast<std::uint16_t>(sums[x * 4 + c] + pixel[c]);
      }
    }
  }
  // The sums become pixels only when the last row arrives, so that row must come after all the
  // others.
  if (row == image_height_ - 1) Finish();
}

void AnisotropicThumbnailer::Finish() {
  for (std::uint32_t y = 0; y < thumb_height_; ++y) {
    const std::uint32_t count = sample_count_[y];
    const std::uint16_t* sums = sums_.data() + std::size_t{y} * thumb_width_ * 4;
    std::uint8_t* out = thumbnail_.GetScanlineRef(y);
    for (std::size_t i = 0; i < std::size_t{thumb_width_} * 4; ++i) {
      std::uint32_t value = 0;
      // A count of 4 (2 rows x 2 columns) takes a shift; a thumbnail row that no source row
      // reached keeps 0 in every channel.
      if (count == 1) {
        value = sums[i];
      } else if (count == 4) {
        value = sums[i] >> 2;
      } else if (count != 0) {
        value = sums[i] / count;
      }
      out[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
    }
  }
}

}  // namespace Pixova
