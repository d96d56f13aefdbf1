#pragma once

#include <cstdint>

#include "pixova/Common/ColorMap.h"

namespace Pixova {

// Palette types: 0 optimal (built from the picture), 1 custom, 2-6 predefined.
enum ColorMapType : std::int32_t {
  ColorMapTypeOptimal = 0,
  ColorMapTypeCustom = 1,
  ColorMapTypeWebSafe = 2,
  ColorMapTypeSystem = 3,
  ColorMapTypeSystemCube = 4,
  ColorMapTypeGrayscale = 5,
  ColorMapTypeBlackAndWhite = 6,
};

// Fills `map` with predefined palette `type` (2-6), entries with alpha.
void FillPalette(ColorMap& map, std::int32_t type);

// Fills `map` from 0xAARRGGBB values; `withAlpha` keeps the alpha in 32-bit entries.
void FillColorMapFromArgbBuffer(ColorMap& map, const std::uint32_t* buffer, std::uint32_t count,
                                bool withAlpha);

}  // namespace Pixova
