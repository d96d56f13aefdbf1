#pragma once

#include "pixova/transforms/IThumbnailCreatorImpl.h"

namespace Pixova {

// Averaging thumbnails: each thumbnail pixel sums n x n sub-samples (n = 2 or 3) of the rows
// that feed it, and is finished when the last picture row has arrived.
class AnisotropicThumbnailer final : public IThumbnailCreatorImpl {
 public:
  AnisotropicThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight, PixelFormat format,
                         const ColorMap* palette, BitmapData* thumbnail, std::uint32_t samples);

  void AddScanline(std::uint32_t row, const std::uint8_t* bytes) override;

 private:
  void Finish();

  std::uint32_t n_;
  bool pass_through_;
  std::vector<std::int32_t> row_target_;       // per source row, -1 when it feeds none
  std::vector<std::uint32_t> sample_count_;    // per thumbnail row
  std::vector<std::uint32_t> source_columns_;  // n per thumbnail column
  std::vector<std::uint16_t> sums_;            // blue, green, red, alpha per thumbnail pixel
};

}  // namespace Pixova
