#pragma once

#include <cstdint>

namespace Pixova::BitmapHeader {

// The compression field of a BMP info header.
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kAlphaBitFields = 6;

// Sizes of the file header and of the info headers in use.
inline constexpr std::uint32_t kFileHeader = 14;
inline constexpr std::uint32_t kCoreHeader = 12;
inline constexpr std::uint32_t kInfoHeader = 40;
inline constexpr std::uint32_t kV3Header = 56;

}  // namespace Pixova::BitmapHeader
