/*
 * Picks the thumbnailer class for an interpolation mode, and tells decoders that scale while
 * decoding how much larger than the thumbnail they should deliver rows for that mode.
 */
#include "pixova/transforms/IThumbnailCreator.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/AnisotropicThumbnailer.h"
#include "pixova/transforms/ResamplingThumbnailer.h"
#include "pixova/transforms/SimpleThumbnailer.h"

namespace Pixova {

std::unique_ptr<IThumbnailCreator> IThumbnailCreator::CreateThumbnailer(
    std::int32_t interpolationMode, std::uint32_t width, std::uint32_t height, PixelFormat format,
    const ColorMap* palette, BitmapData& thumbnail) {
  switch (interpolationMode) {
    case InterpolationModeNearestNeighbor:
      return std::make_unique<SimpleThumbnailer>(width, height, format, palette, &thumbnail);
    // The last argument matches the mode's grid: 2 for 2 x 2, 3 for 3 x 3.
    case InterpolationModeAnisotropic2x2:
      return std::make_unique<AnisotropicThumbnailer>(width, height, format, palette, &thumbnail,
                                                      2);
    case InterpolationModeAnisotropic3x3:
      return std::make_unique<AnisotropicThumbnailer>(width, height, format, palette, &thumbnail,
                                                      3);
    case InterpolationModeHermite:
    case InterpolationModeBox:
    case InterpolationModeTriangle:
    case InterpolationModeBell:
    case InterpolationModeBSpline:
    case InterpolationModeLanczos3:
    case InterpolationModeMitchell:
      // All filtered modes share one class, which receives the mode so it can pick its filter.
      return std::make_unique<ResamplingThumbnailer>(width, height, format, palette, &thumbnail,
                                                     interpolationMode);
    // Any other mode raises ArgumentException, so no null thumbnailer is returned.
    default:
      Raise(ArgumentException(u"thumbnail interpolation mode",
                              u"Specified interpolation mode is not supported."));
  }
}

std::uint32_t IThumbnailCreator::ScaledDecodeMargin(std::int32_t interpolationMode) {
  // Filtered modes ask for ResamplingThumbnailer's filter margin; other modes ask for 1, the
  // thumbnail's own size.
  return IsFilterInterpolationMode(interpolationMode) ? ResamplingThumbnailer::kFilterMargin : 1;
}

}  // namespace Pixova
