#pragma once

#include <cstdint>

#include "pixova/colorconversion/Dithering.h"

namespace Pixova {

// Adds reproducible pseudo-random noise before choosing the nearest entry.
class IndexedNoiseDithering final : public Dithering {
 public:
  void Initialize(std::uint32_t width, std::uint32_t level) override;
  void DitherRow(const std::uint8_t* argb, std::uint8_t* indexes, ColorMap& palette) override;

 private:
  std::uint32_t state_ = 0x2545F491;
};

}  // namespace Pixova
