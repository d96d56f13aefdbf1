/*
 * Maps pixel formats to the working formats that conversions use: an 8-bit and a
 * 16-bit-per-channel format with alpha for each of RGB, grayscale and CMYK. It also converts
 * between the two depths of a pair. Unknown formats and other colour spaces raise
 * UnsupportedPixelFormatException.
 */
#include "pixova/colorconversion/WorkingFormats.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

PixelFormat GetInteractionPixelFormat(PixelFormat format) {
  if (!IsKnownPixelFormat(format)) Raise(UnsupportedPixelFormatException());
  // Depth depends only on whether the format is extended: any extended RGB format becomes
  // Format64bppArgb.
  const bool extended = IsExtendedPixelFormat(format);
  switch (PixelFormatColorSpace(format)) {
    case ColorSpaceRgb:
      return extended ? Format64bppArgb : Format32bppArgb;
    case ColorSpaceGrayscale:
      return extended ? Format32bppAGrayscale : Format16bppAGrayscale;
    case ColorSpaceCmyk:
      return extended ? Format80bppCmyka : Format40bppCmyka;
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

PixelFormat GetExtendedPixelFormat(PixelFormat workingFormat) {
  switch (workingFormat) {
    case Format32bppArgb:
      return Format64bppArgb;
    case Format16bppAGrayscale:
      return Format32bppAGrayscale;
    case Format40bppCmyka:
      return Format80bppCmyka;
    case Format64bppArgb:
    case Format32bppAGrayscale:
    case Format80bppCmyka:
      // Formats that are already extended map to themselves, so repeated calls give the same
      // result.
      return workingFormat;
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

PixelFormat GetSimplePixelFormat(PixelFormat workingFormat) {
  switch (workingFormat) {
    case Format64bppArgb:
      return Format32bppArgb;
    case Format32bppAGrayscale:
      return Format16bppAGrayscale;
    case Format80bppCmyka:
      return Format40bppCmyka;
    case Format32bppArgb:
    case Format16bppAGrayscale:
    case Format40bppCmyka:
      return workingFormat;
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

}  // namespace Pixova
