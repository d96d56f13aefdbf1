#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/BitmapData.h"
#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Builds a thumbnail from the rows of a picture as a decoder delivers them, top-down,
// without ever holding the full-size picture.
class IThumbnailCreator : public IScanlineSink {
 public:
  // A thumbnailer that fills `thumbnail` (already created in Format32bppArgb at the
  // thumbnail size) from a picture of `width` x `height` in `format` (with `palette` for
  // indexed formats). `interpolationMode` picks the resampling.
  static std::unique_ptr<IThumbnailCreator> CreateThumbnailer(
      std::int32_t interpolationMode, std::uint32_t width, std::uint32_t height, PixelFormat format,
      const ColorMap* palette, BitmapData& thumbnail);
};

}  // namespace Pixova
