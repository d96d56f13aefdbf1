/*
 * Builds the fixed palettes that FillPalette offers and stores any list of 0xAARRGGBB values into
 * a ColorMap. Every predefined entry is opaque, and FillPalette passes its list through
 * FillColorMapFromArgbBuffer with alpha kept.
 */
#include "pixova/colorconversion/Palettes.h"

#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Alpha is always 0xFF; each channel is expected in 0..255.
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Black, the dark primaries and the other static colours first; a colour cube and grays in
// the middle; the bright static colours last, ending in white.
std::vector<std::uint32_t> SystemPalette() {
  std::vector<std::uint32_t> p = {Rgb(0, 0, 0),      Rgb(128, 0, 0),     Rgb(0, 128, 0),
                                  Rgb(128, 128, 0),  Rgb(0, 0, 128),     Rgb(128, 0, 128),
                                  Rgb(0, 128, 128),  Rgb(192, 192, 192), Rgb(192, 220, 192),
                                  Rgb(166, 202, 240)};
  // Ten static colours, a 216-entry cube with red varying fastest, 20 grays (12 to 240 in steps of
  // 12) and ten closing colours make 256 entries.
  for (std::uint32_t b = 0; b < 6; ++b)
    for (std::uint32_t g = 0; g < 6; ++g)
      for (std::uint32_t r = 0; r < 6; ++r) p.push_back(Rgb(r * 51, g * 51, b * 51));
  for (std::uint32_t i = 1; i <= 20; ++i) p.push_back(Rgb(i * 12, i * 12, i * 12));
  const std::uint32_t last[] = {Rgb(255, 251, 240), Rgb(160, 160, 164), Rgb(128, 128, 128),
                                Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(255, 255, 0),
                                Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255),
                                Rgb(255, 255, 255)};
  p.insert(p.end(), std::begin(last), std::end(last));
  return p;
}

// White first, through a colour cube, then red, green, blue and gray ramps, ending in black.
std::vector<std::uint32_t> SystemCubePalette() {
  std::vector<std::uint32_t> p;
  for (std::uint32_t r = 0; r < 6; ++r)
    for (std::uint32_t g = 0; g < 6; ++g)
      for (std::uint32_t b = 0; b < 6; ++b) {
        // Skipping one corner leaves 215 cube entries; with four 10-entry ramps and black, the
        // list has 256.
        if (r == 5 && g == 5 && b == 5) continue;  // black comes last
        p.push_back(Rgb(255 - r * 51, 255 - g * 51, 255 - b * 51));
      }
  const std::uint32_t ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  for (std::uint32_t v : ramp) p.push_back(Rgb(v, 0, 0));
  for (std::uint32_t v : ramp) p.push_back(Rgb(0, v, 0));
  for (std::uint32_t v : ramp) p.push_back(Rgb(0, 0, v));
  for (std::uint32_t v : ramp) p.push_back(Rgb(v, v, v));
  p.push_back(Rgb(0, 0, 0));
  return p;
}

}  // namespace

void FillPalette(ColorMap& map, std::int32_t type) {
  std::vector<std::uint32_t> entries;
  switch (type) {
    case ColorMapTypeWebSafe:
      for (std::uint32_t i = 0; i < 216; ++i) {
        // Red steps down fastest, then green, then blue: i 0 is white, i 1 is (204, 255, 255), and
        // i 215 is black.
        entries.push_back(Rgb(255 - (i % 6) * 51, 255 - ((i / 6) % 6) * 51, 255 - (i / 36) * 51));
      }
      break;
    case ColorMapTypeSystem:
      entries = SystemPalette();
      break;
    case ColorMapTypeSystemCube:
      entries = SystemCubePalette();
      break;
    case ColorMapTypeGrayscale:
      for (std::uint32_t i = 0; i < 256; ++i) entries.push_back(Rgb(i, i, i));
      break;
    case ColorMapTypeBlackAndWhite:
      entries = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
      break;
    default:
      // Any other type, including Optimal and Custom, is refused.
      Raise(ArgumentException(u"enColorMapType", u"the value is not predefined palette"));
  }
  FillColorMapFromArgbBuffer(map, entries.data(), static_cast<std::uint32_t>(entries.size()), true);
}

void FillColorMapFromArgbBuffer(ColorMap& map, const std::uint32_t* buffer, std::uint32_t count,
                                bool withAlpha) {
  if (!buffer) Raise(ArgumentNullPointerException(u"pBuffer"));
  // Only zero entries are refused; a count of one is accepted.
  if (count == 0) Raise(ArgumentException(u"uintBufferEntries", u"the value must be more than 1"));
  ColorMap filled(count, withAlpha ? Format32bppArgb : Format24bppRgb);
  for (std::uint32_t i = 0; i < count; ++i) filled.SetEntryArgb(i, buffer[i]);
  // The caller's map is replaced only after every entry has been set in the temporary.
  map = std::move(filled);
}

}  // namespace Pixova
