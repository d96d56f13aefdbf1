#pragma once

#include "pixova/metadata/IFrameEncoderImpl.h"

namespace Pixova {

// Writes type-0 WBMP: width and height as multi-byte integers, then rows of one bit per
// pixel (0 black, 1 white). Any other bitmap is first converted to black and white.
class WbmpFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  PixelFormat GetAppropriatePixelFormat(PixelFormat) const override { return Format1bppIndexed; }

  // The bytes of `value` as a WBMP multi-byte integer: 7 bits a byte, most significant
  // first, the top bit set on every byte but the last.
  static std::vector<std::uint8_t> MultiByteInteger(std::uint32_t value);

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;
};

}  // namespace Pixova
