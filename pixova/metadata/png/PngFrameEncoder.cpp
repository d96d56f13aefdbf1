/*
 * Encodes one frame as a non-interlaced PNG through libpng. EncodeFrameInternal converts the
 * bitmap to the format GetAppropriatePixelFormat picks. It then maps that format to a PNG colour
 * type and bit depth with LayoutOf, and for indexed formats builds the palette and its
 * transparency from the colour map. The header chunks are set and written in one
 * PngLibWriter::Run, then each row gets its own Run and png_write_end closes the file.
 */
#include "pixova/metadata/png/PngFrameEncoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/png/PngLibWriter.h"

namespace Pixova {
namespace {

// The IHDR colour type and bit depth a pixel format is written as.
struct PngLayout {
  int colorType;
  int bitDepth;
};

// Gray with alpha counts two samples per pixel, so 16-bit AGrayscale is 8-bit GRAY_ALPHA and
// 32-bit is 16-bit; formats without a case raise.
PngLayout LayoutOf(PixelFormat format) {
  switch (format) {
    case Format1bppIndexed:
      return {PNG_COLOR_TYPE_PALETTE, 1};
    case Format4bppIndexed:
      return {PNG_COLOR_TYPE_PALETTE, 4};
    case Format8bppIndexed:
      return {PNG_COLOR_TYPE_PALETTE, 8};
    case Format8bppGrayscale:
      return {PNG_COLOR_TYPE_GRAY, 8};
    case Format16bppGrayscale:
      return {PNG_COLOR_TYPE_GRAY, 16};
    case Format16bppAGrayscale:
      return {PNG_COLOR_TYPE_GRAY_ALPHA, 8};
    case Format32bppAGrayscale:
      return {PNG_COLOR_TYPE_GRAY_ALPHA, 16};
    case Format24bppRgb:
      return {PNG_COLOR_TYPE_RGB, 8};
    case Format48bppRgb:
      return {PNG_COLOR_TYPE_RGB, 16};
    case Format32bppArgb:
      return {PNG_COLOR_TYPE_RGB_ALPHA, 8};
    case Format64bppArgb:
      return {PNG_COLOR_TYPE_RGB_ALPHA, 16};
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

// The dpi is clamped first, so a negative resolution writes 0 and anything above 50000 dpi writes
// the 50000 value.
png_uint_32 PixelsPerMetre(double dpi) {
  return static_cast<png_uint_32>(std::lround(std::clamp(dpi, 0.0, 50000.0) * kInchesPerMetre));
}

}  // namespace

// Every format returned here has a case in LayoutOf: supported ones pass through, premultiplied
// ARGB and CMYK with alpha become 16-bit ARGB, CMYK becomes 16-bit RGB, and the rest become 8-bit
// ARGB or RGB depending on whether they carry alpha.
PixelFormat PngFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  switch (format) {
    case Format1bppIndexed:
    case Format4bppIndexed:
    case Format8bppIndexed:
    case Format8bppGrayscale:
    case Format16bppGrayscale:
    case Format16bppAGrayscale:
    case Format32bppAGrayscale:
    case Format24bppRgb:
    case Format48bppRgb:
    case Format32bppArgb:
    case Format64bppArgb:
      return format;
    case Format64bppPArgb:
    case Format80bppCmyka:
      return Format64bppArgb;
    case Format64bppCmyk:
      return Format48bppRgb;
    default:
      return IsAlphaPixelFormat(format) ? Format32bppArgb : Format24bppRgb;
  }
}

void PngFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  frame_written_ = true;
  std::unique_ptr<BitmapData> converted;
  const BitmapData& source =
      ConvertTo(bitmap, GetAppropriatePixelFormat(bitmap.GetPixelFormat()), converted);
  const PixelFormat format = source.GetPixelFormat();
  const PngLayout layout = LayoutOf(format);
  const std::uint32_t width = source.GetWidth();
  const std::uint32_t height = source.GetHeight();
  // PNG dimensions are limited to 2^31 - 1.
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) Raise(ArgumentOutOfRangeException(u"bitmap"));

  std::vector<png_color> colors;
  std::vector<png_byte> alphas;
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    const ColorMap* map = source.GetColorMap();
    if (!map || map->GetEntriesCount() == 0) Raise(PaletteException());
    // Only as many entries as the bit depth can index are written: a 4-bit frame with a 20-entry
    // map writes 16.
    const std::uint32_t count = std::min(map->GetEntriesCount(), 1u << layout.bitDepth);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t argb = map->GetEntryArgb(i);
      // The entry packs alpha in bits 24-31, red in 16-23, green in 8-15 and blue in 0-7.
      colors.push_back({static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                        static_cast<png_byte>(argb)});
      alphas.push_back(static_cast<png_byte>(argb >> 24));
    }
    // tRNS holds the entries up to the last one that is not opaque.
    while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
  }
  std::vector<std::uint8_t> profile;
  if (!bitmap.GetProfileName().empty()) profile = LoadColorProfile(bitmap.GetProfileName());

  PngLibWriter png(GetWriter());
  png_structp p = png.Png();
  png_infop info = png.Info();
  const png_uint_32 xDensity = PixelsPerMetre(source.GetHorizontalResolution());
  const png_uint_32 yDensity = PixelsPerMetre(source.GetVerticalResolution());
  // The lambda captures by reference and declares nothing with a destructor, as the long jump out
  // of it on error requires.
  png.Run([&] {
    png_set_IHDR(p, info, width, height, layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!colors.empty()) png_set_PLTE(p, info, colors.data(), static_cast<int>(colors.size()));
    if (!alphas.empty()) {
      png_set_tRNS(p, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_set_pHYs(p, info, xDensity, yDensity, PNG_RESOLUTION_METER);
    if (!profile.empty()) {
      png_set_iCCP(p, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                   static_cast<png_uint_32>(profile.size()));
    }
    png_write_info(p, info);
    // The bitmap holds blue-green-red and little-endian 16-bit samples.
    if (layout.colorType & PNG_COLOR_MASK_COLOR && layout.colorType != PNG_COLOR_TYPE_PALETTE) {
      png_set_bgr(p);
    }
    if (layout.bitDepth == 16) png_set_swap(p);
  });
  // One guarded call per row lets progress be reported after each row.
  for (std::uint32_t y = 0; y < height; ++y) {
    png_bytep row = source.GetScanlineRef(y);
    png.Run([&] { png_write_row(p, row); });
    Events().UpdateEvents(1);
  }
  png.Run([&] { png_write_end(p, info); });
}

}  // namespace Pixova
