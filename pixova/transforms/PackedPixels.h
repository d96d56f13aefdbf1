#pragma once

#include <cstdint>

#include "pixova/Common/PixelFormat.h"

namespace Pixova {

// Pixels of fewer than 8 bits sit in their byte from the most significant bits on: the
// leftmost pixel is the highest.
inline std::uint32_t GetPackedPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
  const std::uint32_t perByte = 8 / bits;
  return (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
}

inline void PutPackedPixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bits,
                           std::uint32_t value) {
  const std::uint32_t perByte = 8 / bits;
  const std::uint32_t shift = 8 - bits * (x % perByte + 1);
  const std::uint32_t mask = (1u << bits) - 1;
  row[x / perByte] =
      static_cast<std::uint8_t>((row[x / perByte] & ~(mask << shift)) | (value & mask) << shift);
}

// Whether the format's channels are 16 bits wide.
inline bool HasWideChannels(PixelFormat format) {
  return GetPixelFormatSize(format) >= 48 || format == Format16bppGrayscale ||
         format == Format32bppAGrayscale;
}

// The 16-bit formats with 5-bit colour channels.
inline bool HasFiveBitChannels(PixelFormat format) {
  return format == Format16bppRgb555 || format == Format16bppRgb565 ||
         format == Format16bppArgb1555;
}

}  // namespace Pixova
