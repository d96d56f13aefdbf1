/*
 * Answers pixel-format questions from a lookup table of the known codes and works out row strides
 * and resolution unit sizes.
 */
#include "pixova/Common/PixelFormat.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

struct FormatInfo {
  PixelFormat format;
  std::uint32_t channels;
  std::string_view name;
};

// The order here differs from kAllPixelFormats; since Find searches linearly, the order does not
// matter.
constexpr FormatInfo kFormats[] = {
    {Format1bppIndexed, 1, "Format1bppIndexed"},
    {Format4bppIndexed, 1, "Format4bppIndexed"},
    {Format8bppIndexed, 1, "Format8bppIndexed"},
    {Format16bppRgb555, 3, "Format16bppRgb555"},
    {Format16bppRgb565, 3, "Format16bppRgb565"},
    {Format16bppArgb1555, 4, "Format16bppArgb1555"},
    {Format24bppRgb, 3, "Format24bppRgb"},
    {Format32bppRgb, 3, "Format32bppRgb"},
    {Format32bppArgb, 4, "Format32bppArgb"},
    {Format32bppPArgb, 4, "Format32bppPArgb"},
    {Format48bppRgb, 3, "Format48bppRgb"},
    {Format64bppArgb, 4, "Format64bppArgb"},
    {Format64bppPArgb, 4, "Format64bppPArgb"},
    {Format16bppGrayscale, 1, "Format16bppGrayscale"},
    {Format8bppGrayscale, 1, "Format8bppGrayscale"},
    {Format16bppAGrayscale, 2, "Format16bppAGrayscale"},
    {Format32bppAGrayscale, 2, "Format32bppAGrayscale"},
    {Format32bppCmyk, 4, "Format32bppCmyk"},
    {Format64bppCmyk, 4, "Format64bppCmyk"},
    {Format40bppCmyka, 5, "Format40bppCmyka"},
    {Format80bppCmyka, 5, "Format80bppCmyka"},
};

// Linear search; returns null for any code not in the table.
const FormatInfo* Find(PixelFormat format) {
  const auto* it = std::find_if(std::begin(kFormats), std::end(kFormats),
                                [format](const FormatInfo& info) { return info.format == format; });
  return it == std::end(kFormats) ? nullptr : it;
}

}  // namespace

bool IsKnownPixelFormat(PixelFormat format) {
  return Find(format) != nullptr;
}

std::uint32_t PixelFormatChannelsCount(PixelFormat format) {
  const FormatInfo* info = Find(format);
  if (!info) Raise(UnsupportedPixelFormatException());
  return info->channels;
}

PixelFormat PixelFormatColorSpace(PixelFormat format) {
  if (format == 0) return 0;
  // Only the colour-space bits are tested, so an unknown code with the RGB bit still yields
  // ColorSpaceRgb. CMYK is tested before grayscale, so a code with both bit patterns counts as
  // CMYK.
  if (format & ColorSpaceRgb) return ColorSpaceRgb;
  if (IsCmykPixelFormat(format)) return ColorSpaceCmyk;
  if (IsGrayscalePixelFormat(format)) return ColorSpaceGrayscale;
  Raise(UnsupportedPixelFormatException());
}

std::string_view PixelFormatName(PixelFormat format) {
  const FormatInfo* info = Find(format);
  return info ? info->name : std::string_view("FormatUndefined");
}

std::uint32_t CalculateStride(std::uint32_t width, std::uint32_t bitsPerPixel,
                              std::uint32_t alignment) {
  // Zero bits per pixel returns 0 before any overflow or alignment checks.
  if (bitsPerPixel == 0) return 0;
  const std::uint64_t bits = std::uint64_t{width} * bitsPerPixel;
  // Below 2^35 bits, the byte count still fits 32 bits.
  if (bits >= (std::uint64_t{1} << 35)) Raise(OverflowException());
  if (alignment == 0) alignment = 1;
  const std::uint64_t bytes = (bits + 7) / 8;
  // The mask rounds up only when alignment is a power of two. Example: width 1001 at 24 bpp is
  // 24024 bits, so 3003 bytes, aligned to 4 gives 3004.
  const std::uint64_t aligned = (bytes + alignment - 1) & ~std::uint64_t{alignment - 1};
  // Rounding up can push a row just under the limit past 32 bits.
  if (aligned > 0xFFFFFFFFull) Raise(OverflowException());
  return static_cast<std::uint32_t>(aligned);
}

// Returns inches per unit, e.g. one millimetre is 1/25.4 ≈ 0.03937 inch.
double ResolutionUnitSize(std::int32_t unit) {
  switch (unit) {
    case ResolutionUnitDisplay:
      return 1.0 / 96.0;
    case ResolutionUnitInch:
      return 1.0;
    case ResolutionUnitMillimeter:
      return 1.0 / 25.4;
    case ResolutionUnitCentimeter:
      return 1.0 / 2.54;
    case ResolutionUnitMeter:
      return 100.0 / 2.54;
    case ResolutionUnitPoint:
      return 1.0 / 72.0;
    case ResolutionUnitPica:
      return 1.0 / 6.0;
    case ResolutionUnit263:
      return 1.0 / 2.63;
    case ResolutionUnitTwip:
      return 1.0 / 1440.0;
    case ResolutionUnit300:
      return 1.0 / 300.0;
    case ResolutionUnitMicrometer:
      return 1.0 / 25400.0;
    default:
      return 1.0;
  }
}

}  // namespace Pixova
