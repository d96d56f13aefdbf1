#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameEncoderImpl.h"

namespace Pixova {

// Writes WebP through libwebp: lossy at a quality of 0-100 (75 unless set), or lossless;
// frames with alpha keep it. The EXIF block and the bitmap's colour profile go into their
// chunks.
class WebpFrameEncoder final : public IFrameEncoderImpl {
 public:
  static constexpr std::int32_t kDefaultQuality = 75;

  using IFrameEncoderImpl::IFrameEncoderImpl;

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

  void SetQuality(std::int32_t quality) { quality_ = quality; }
  void SetLossless(bool lossless) { lossless_ = lossless; }
  // The TIFF structure of the EXIF block to write; empty for none.
  void SetExif(std::vector<std::uint8_t> exif) { exif_ = std::move(exif); }

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  std::int32_t quality_ = kDefaultQuality;
  bool lossless_ = false;
  std::vector<std::uint8_t> exif_;
};

}  // namespace Pixova
