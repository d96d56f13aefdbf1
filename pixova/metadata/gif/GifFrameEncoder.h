#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameEncoderImpl.h"

struct GifFileType;

namespace Pixova {

// Writes a one-frame GIF through giflib. Indexed frames keep their palette and indexes;
// other formats are quantised to an optimal palette of up to 256 colours first. Entries
// with alpha below 128 all become the one transparent index of the frame. Raises
// LzwException while the library's LZW switch is off.
class GifFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  static int WriteData(GifFileType* gif, const unsigned char* data, int length);
};

}  // namespace Pixova
