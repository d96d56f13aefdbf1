/*
 * Picks the dithering algorithm for a type number and provides the nearest-entry helper that the
 * algorithms share.
 */
#include "pixova/colorconversion/Dithering.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/IndexedErrorDiffusion.h"
#include "pixova/colorconversion/IndexedNoiseDithering.h"
#include "pixova/colorconversion/IndexedOrderedDithering.h"

namespace Pixova {

std::unique_ptr<Dithering> Dithering::CreateDithering(PixelFormat workingFormat,
                                                      PixelFormat destinationFormat,
                                                      std::int32_t type) {
  if (workingFormat != Format32bppArgb || !IsIndexedPixelFormat(destinationFormat)) {
    Raise(UnsupportedPixelFormatException());
  }
  // Any type outside 1 to 15 is rejected before dispatch, so the last branch only ever sees type
  // 15.
  if (type < 1 || type > 15) Raise(ArgumentException(u"enDitheringType"));
  if (type <= 8) return std::make_unique<IndexedErrorDiffusion>(type);
  if (type <= 14) return std::make_unique<IndexedOrderedDithering>(type);
  return std::make_unique<IndexedNoiseDithering>();
}

std::uint8_t Dithering::Nearest(ColorMap& palette, int red, int green, int blue) {
  // Error or noise can push a channel outside 0 to 255, so each channel is clamped before the
  // search. The found index is capped at 255 because callers store it in one byte.
  const auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  return static_cast<std::uint8_t>(
      std::min(palette.FindNearestEntryIndex(clamp(red), clamp(green), clamp(blue)), 255u));
}

}  // namespace Pixova
