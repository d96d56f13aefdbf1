#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/BitmapData.h"
#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/transforms/InterpolationMode.h"

namespace Pixova {

// Builds a thumbnail from the rows of a picture as a decoder delivers them, top-down,
// without ever holding the full-size picture.
class IThumbnailCreator : public IScanlineSink {
 public:
  // A thumbnailer that fills `thumbnail` (already created in Format32bppArgb at the
  // thumbnail size) from a picture of `width` x `height` in `format` (with `palette` for
  // indexed formats). `interpolationMode` picks the resampling: 3 nearest pixel, 6 and 7
  // 2 x 2 and 3 x 3 samples averaged, 8-14 every pixel averaged by area and then
  // resampled with that mode's filter (13 Lanczos 3, 14 Mitchell).
  static std::unique_ptr<IThumbnailCreator> CreateThumbnailer(
      std::int32_t interpolationMode, std::uint32_t width, std::uint32_t height, PixelFormat format,
      const ColorMap* palette, BitmapData& thumbnail);

  // How many times the thumbnail's size a decoder that scales while decoding should still
  // deliver to the thumbnailer of this mode, where the picture allows it: the filtered
  // modes want room for their filter; the sampling modes need no more than the thumbnail.
  static std::uint32_t ScaledDecodeMargin(std::int32_t interpolationMode);
};

}  // namespace Pixova
