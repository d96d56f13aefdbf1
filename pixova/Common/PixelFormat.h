#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Pixova {

// A pixel format code: bits 0-7 ordinal, 8-15 bits per pixel, then the flag bits below,
// and the colour space in bits 24-31.
using PixelFormat = std::uint32_t;

inline constexpr PixelFormat PixelFormatUndefined = 0;
inline constexpr PixelFormat PixelFormatIndexed = 0x00010000;
inline constexpr PixelFormat PixelFormatGdi = 0x00020000;
inline constexpr PixelFormat PixelFormatAlpha = 0x00040000;
inline constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
inline constexpr PixelFormat PixelFormatExtended = 0x00100000;
inline constexpr PixelFormat PixelFormatCanonical = 0x00200000;
inline constexpr PixelFormat PixelFormatRgb8 = 0x00400000;

inline constexpr PixelFormat ColorSpaceRgb = 0x01000000;
inline constexpr PixelFormat ColorSpaceGrayscale = 0x12000000;
inline constexpr PixelFormat ColorSpaceCmyk = 0x14000000;

inline constexpr PixelFormat Format1bppIndexed = 0x01030101;
inline constexpr PixelFormat Format4bppIndexed = 0x01030402;
inline constexpr PixelFormat Format8bppIndexed = 0x01030803;
inline constexpr PixelFormat Format16bppRgb555 = 0x01021005;
inline constexpr PixelFormat Format16bppRgb565 = 0x01021006;
inline constexpr PixelFormat Format16bppArgb1555 = 0x01061007;
inline constexpr PixelFormat Format24bppRgb = 0x01421808;
inline constexpr PixelFormat Format32bppRgb = 0x01422009;
inline constexpr PixelFormat Format32bppArgb = 0x0166200A;
inline constexpr PixelFormat Format32bppPArgb = 0x014E200B;
inline constexpr PixelFormat Format48bppRgb = 0x0110300C;
inline constexpr PixelFormat Format64bppArgb = 0x0134400D;
inline constexpr PixelFormat Format64bppPArgb = 0x011C400E;
inline constexpr PixelFormat Format16bppGrayscale = 0x12101004;
inline constexpr PixelFormat Format8bppGrayscale = 0x12000810;
inline constexpr PixelFormat Format16bppAGrayscale = 0x12041011;
inline constexpr PixelFormat Format32bppAGrayscale = 0x12142012;
inline constexpr PixelFormat Format32bppCmyk = 0x1400200F;
inline constexpr PixelFormat Format64bppCmyk = 0x14104013;
inline constexpr PixelFormat Format40bppCmyka = 0x14042814;
inline constexpr PixelFormat Format80bppCmyka = 0x14145015;

// Every format, in ordinal order.
inline constexpr PixelFormat kAllPixelFormats[] = {
    Format1bppIndexed,     Format4bppIndexed,     Format8bppIndexed,   Format16bppGrayscale,
    Format16bppRgb555,     Format16bppRgb565,     Format16bppArgb1555, Format24bppRgb,
    Format32bppRgb,        Format32bppArgb,       Format32bppPArgb,    Format48bppRgb,
    Format64bppArgb,       Format64bppPArgb,      Format32bppCmyk,     Format8bppGrayscale,
    Format16bppAGrayscale, Format32bppAGrayscale, Format64bppCmyk,     Format40bppCmyka,
    Format80bppCmyka};

constexpr std::uint32_t GetPixelFormatSize(PixelFormat format) {
  return (format >> 8) & 0xFF;
}
constexpr bool IsIndexedPixelFormat(PixelFormat format) {
  return (format & PixelFormatIndexed) != 0;
}
constexpr bool IsAlphaPixelFormat(PixelFormat format) {
  return (format & PixelFormatAlpha) != 0;
}
constexpr bool IsPAlphaPixelFormat(PixelFormat format) {
  return (format & PixelFormatPAlpha) != 0;
}
constexpr bool IsExtendedPixelFormat(PixelFormat format) {
  return (format & PixelFormatExtended) != 0;
}
constexpr bool IsRgbPixelFormat(PixelFormat format) {
  return (format & ColorSpaceRgb) != 0;
}
constexpr bool IsGrayscalePixelFormat(PixelFormat format) {
  return (format & ColorSpaceGrayscale) == ColorSpaceGrayscale;
}
constexpr bool IsCmykPixelFormat(PixelFormat format) {
  return (format & ColorSpaceCmyk) == ColorSpaceCmyk;
}

// Whether `format` is one of the 21 known codes.
bool IsKnownPixelFormat(PixelFormat format);

// The channel count; an unknown code raises UnsupportedPixelFormatException.
std::uint32_t PixelFormatChannelsCount(PixelFormat format);

// ColorSpaceRgb, ColorSpaceCmyk, ColorSpaceGrayscale, or 0 for no format.
PixelFormat PixelFormatColorSpace(PixelFormat format);

// The format's name ("Format24bppRgb"), or "FormatUndefined" for anything unknown.
std::string_view PixelFormatName(PixelFormat format);

// Bytes of one row of `width` pixels at `bitsPerPixel`, rounded up to `alignment` (a power
// of two). Raises OverflowException when the row does not fit 32 bits.
std::uint32_t CalculateStride(std::uint32_t width, std::uint32_t bitsPerPixel,
                              std::uint32_t alignment);
inline std::uint32_t CalculateStrideForFormat(std::uint32_t width, PixelFormat format,
                                              std::uint32_t alignment) {
  return CalculateStride(width, GetPixelFormatSize(format), alignment);
}

// Units in which resolutions are given; each stands for a unit size in inches.
enum ResolutionUnit : std::int32_t {
  ResolutionUnitDisplay = 0,
  ResolutionUnitInch = 1,
  ResolutionUnitMillimeter = 2,
  ResolutionUnitCentimeter = 3,
  ResolutionUnitMeter = 4,
  ResolutionUnitPoint = 5,
  ResolutionUnitPica = 6,
  ResolutionUnit263 = 7,
  ResolutionUnitTwip = 8,
  ResolutionUnit300 = 9,
  ResolutionUnitMicrometer = 10,
};

// Pixels per metre in image files convert to dots per inch by this.
inline constexpr double kInchesPerMetre = 39.37;

// The unit's size in inches; unknown units count as inches.
double ResolutionUnitSize(std::int32_t unit);

}  // namespace Pixova
