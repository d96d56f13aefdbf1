#pragma once

#include <cstdint>

namespace Pixova {

// Byte reorderings of 8-bit pixels that sit on the hot path of decoding large pictures.
// Both use SSSE3 byte shuffles where the processor has them. `in` and `out` must not overlap.

// Red, green, blue to blue, green, red (or back): the first and third byte of every
// 3-byte pixel change places.
void SwapRedBlue24(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

// Blue, green, red pixels to red, green, blue, alpha with alpha 255.
void BgrToRgba(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

}  // namespace Pixova
