#pragma once

#include <vector>

#include "pixova/colorconversion/Dithering.h"

namespace Pixova {

// Spreads each pixel's quantisation error over its not yet visited neighbours.
class IndexedErrorDiffusion final : public Dithering {
 public:
  explicit IndexedErrorDiffusion(std::int32_t type);
  void Initialize(std::uint32_t width, std::uint32_t level) override;
  void DitherRow(const std::uint8_t* argb, std::uint8_t* indexes, ColorMap& palette) override;

 private:
  struct Tap {
    int dx, dy, weight;
  };
  std::vector<Tap> taps_;
  int divisor_ = 1;
  // Errors for this row and the next two, three channels each, with a margin of 2 pixels.
  std::vector<int> errors_[3];
};

}  // namespace Pixova
