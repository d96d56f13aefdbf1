#pragma once

#include <vector>

#include "pixova/colorconversion/Dithering.h"

namespace Pixova {

// Adds a position-dependent threshold from a Bayer or spiral matrix before choosing the
// nearest entry.
class IndexedOrderedDithering final : public Dithering {
 public:
  explicit IndexedOrderedDithering(std::int32_t type);
  void Initialize(std::uint32_t width, std::uint32_t level) override;
  void DitherRow(const std::uint8_t* argb, std::uint8_t* indexes, ColorMap& palette) override;

 private:
  std::vector<int> matrix_;
  std::uint32_t size_ = 2;
  std::uint32_t row_ = 0;
  int spread_ = 0;
};

// Threshold matrices with the values 0 .. size*size-1, row-major.
namespace OrderedDithering {
std::vector<int> GenerateBayerMatrix(std::uint32_t size);
std::vector<int> GenerateSpiralMartixRecurs(std::uint32_t size);
}  // namespace OrderedDithering

}  // namespace Pixova
