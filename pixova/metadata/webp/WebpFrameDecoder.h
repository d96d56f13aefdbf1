#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes WebP through libwebp. A still picture is one frame, in Format24bppRgb or, with
// alpha, Format32bppArgb; it is decoded incrementally, so rows reach the caller as the data
// yields them and a cut file delivers what it holds before it fails. An animation is a frame
// per picture of the animation, each the whole canvas as a viewer composes it at that point
// (Format32bppArgb). A thumbnail decode lets libwebp scale while it decodes. EXIF and the ICC
// profile come from their chunks; colours the profile describes come out in sRGB.
class WebpFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  FileFormat GetFormat() const override { return FileFormatWebp; }
  const std::vector<std::uint8_t>* GetRawExifData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  void DecodeStill();
  void DecodeAnimationFrame();

  // The whole file: libwebp decodes from memory.
  std::vector<std::uint8_t> data_;
  bool animated_ = false;
  bool alpha_ = false;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
