#pragma once

#include <cstdint>
#include <string>

namespace pixova_test {

// One image decoded by `pixova decode` and by ImageMagick for comparison.
struct ReferenceCase {
  const char* folder;
  const char* file;
  // The largest difference allowed in any channel of any pixel.
  int tolerance;
  bool compareAlpha;
  // The reference keeps CMYK unless asked for RGB.
  bool referenceToRgb;
  // Netpbm's pcxtoppm decodes instead of ImageMagick, which reads 1-bit PCX palettes
  // differently from every other reader.
  bool netpbmReference = false;
  // The frame compared (a PSD's layers are frames 1 and up).
  int frame = 0;
};

// Decodes `path` with pixova and with ImageMagick's convert (the case's frame, RGBA, 8 bits)
// and expects the same size and pixels within the case's tolerance.
void ExpectSameAsReference(const std::string& path, const ReferenceCase& c);

}  // namespace pixova_test
