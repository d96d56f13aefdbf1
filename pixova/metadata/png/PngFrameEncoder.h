#pragma once

#include "pixova/metadata/IFrameEncoderImpl.h"

namespace Pixova {

// Writes PNG through libpng: indexed frames as palette images (tRNS for entries with
// alpha), gray, gray with alpha, RGB and RGBA at 8 and 16 bits, the resolution as pHYs in
// pixels per metre and the bitmap's colour profile as iCCP. Other formats are converted
// to the nearest of these first.
class PngFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;
};

}  // namespace Pixova
