#pragma once

#include <cstdint>
#include <string>

namespace pixova_test {

// What the file's format says of the decoded picture's opacity. Colour is compared with the
// reference decode; opacity is compared with it only where the file stores alpha, since the
// opacity a tool gives a format without alpha is that tool's own choice and has changed from one
// of its builds to the next.
enum class Opacity {
  // The format stores no alpha here (BMP without an alpha mask, PCX, a PNG of colour type 0, 2
  // or 3 without tRNS, a GIF without a transparent index...): every decoded pixel is opaque.
  kOpaque,
  // Alpha comes from the file (an alpha channel or mask, tRNS, a transparent index, extra
  // samples, Photoshop channels): compared with the reference.
  kFromFile,
  // The decoder leaves the file's opacity aside on purpose (the transparent colour of gray and
  // RGB PNGs): not checked.
  kNotChecked,
};

// One image decoded by `pixova decode` and by ImageMagick for comparison.
struct ReferenceCase {
  const char* folder;
  const char* file;
  // The largest difference allowed in any channel of any pixel.
  int tolerance;
  Opacity opacity;
  // The reference keeps CMYK unless asked for RGB.
  bool referenceToRgb;
  // Netpbm's pcxtoppm decodes instead of ImageMagick, which reads 1-bit PCX palettes
  // differently from every other reader.
  bool netpbmReference = false;
  // The frame compared (a PSD's layers are frames 1 and up).
  int frame = 0;
  // A shell command that writes the reference decode as a Netpbm file in place of
  // ImageMagick: IN stands for the image, OUT for the file to write. Formats whose own
  // library decodes them (libwebp's dwebp, libheif's heif-convert, libavif's avifdec) are
  // compared with it.
  const char* referenceCommand = nullptr;
};

// Decodes `path` with pixova and with ImageMagick's convert (the case's frame, RGBA, 8 bits)
// and expects the same size and colours within the case's tolerance, and the opacity the
// case's format gives.
void ExpectSameAsReference(const std::string& path, const ReferenceCase& c);

}  // namespace pixova_test
