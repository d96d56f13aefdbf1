#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/com/Stream.h"

namespace Pixova {

// The brands of an ISO base media file (HEIF, AVIF): the major brand and the compatible
// brands of the `ftyp` box that opens the file, as four-character codes. Empty when the data
// at the stream's position does not open with a `ftyp` box. The position is kept.
std::vector<std::uint32_t> ReadFileTypeBrands(com::IStream* stream);

// A four-character code as a number, first character in the high byte.
constexpr std::uint32_t FourCc(const char (&text)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(text[0])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(text[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(text[2])} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(text[3])};
}

// Whether any of `brands` is one of `wanted`.
bool HasAnyBrand(const std::vector<std::uint32_t>& brands,
                 std::initializer_list<std::uint32_t> wanted);

}  // namespace Pixova
