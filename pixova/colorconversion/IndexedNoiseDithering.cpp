/*
 * Noise dithering adds one pseudo-random offset, the same for all three channels, to each pixel
 * before the nearest-entry search. Initialize restarts the generator from its fixed seed.
 */
#include "pixova/colorconversion/IndexedNoiseDithering.h"

namespace Pixova {

void IndexedNoiseDithering::Initialize(std::uint32_t width, std::uint32_t level) {
  Dithering::Initialize(width, level);
  state_ = 0x2545F491;
}

void IndexedNoiseDithering::DitherRow(const std::uint8_t* argb, std::uint8_t* indexes,
                                      ColorMap& palette) {
  for (std::uint32_t x = 0; x < width_; ++x) {
    // xorshift32: the same picture always dithers the same way.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 7 bits give an offset from -64 to 63, which the level then scales; e.g. at 50
    // percent, 127 becomes 31.
    const int noise = (static_cast<int>(state_ & 0x7F) - 64) * static_cast<int>(level_) / 100;
    const std::uint8_t* p = argb + std::size_t{x} * 4;
    indexes[x] = Nearest(palette, p[2] + noise, p[1] + noise, p[0] + noise);
  }
}

}  // namespace Pixova
