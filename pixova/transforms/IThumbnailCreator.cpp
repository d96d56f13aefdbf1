#include "pixova/transforms/IThumbnailCreator.h"

#include "pixova/transforms/BoxThumbnailCreator.h"

namespace Pixova {

std::unique_ptr<IThumbnailCreator> IThumbnailCreator::CreateThumbnailer(
    std::int32_t /*interpolationMode*/, std::uint32_t width, std::uint32_t height,
    PixelFormat format, const ColorMap* palette, BitmapData& thumbnail) {
  // Every mode averages for now; other resampling modes plug in here.
  return std::make_unique<BoxThumbnailCreator>(width, height, format, palette, thumbnail);
}

}  // namespace Pixova
