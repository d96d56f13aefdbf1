/*
 * Ordered dithering. The constructor builds a threshold matrix: Bayer for types 9 to 12, spiral
 * for 13 and 14. DitherRow tiles the matrix over the picture and adds each cell's offset to all
 * three channels before the nearest-entry search. row_ counts rows since Initialize, so rows must
 * arrive top-down.
 */
#include "pixova/colorconversion/IndexedOrderedDithering.h"

#include <algorithm>
#include <cmath>

namespace Pixova {

namespace OrderedDithering {

std::vector<int> GenerateBayerMatrix(std::uint32_t size) {
  // Each quadrant holds the half-size matrix times four plus a quadrant value; e.g. size 2 gives 0
  // 2 / 3 1, and size 4 starts its first row 0 8 2 10. Only powers of two are passed in, which
  // keeps y / half and x / half at 0 or 1.
  if (size <= 1) return {0};
  const std::uint32_t half = size / 2;
  const std::vector<int> smaller = GenerateBayerMatrix(half);
  std::vector<int> matrix(std::size_t{size} * size);
  constexpr int kQuadrant[2][2] = {{0, 2}, {3, 1}};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      matrix[std::size_t{y} * size + x] =
          4 * smaller[std::size_t{y % half} * half + x % half] + kQuadrant[y / half][x / half];
    }
  }
  return matrix;
}

// Numbers the cells in a spiral from the outer ring inwards, ring by ring.
namespace {
void SpiralRing(std::vector<int>& matrix, std::uint32_t size, std::uint32_t ring, int& next) {
  const std::uint32_t low = ring, high = size - 1 - ring;
  if (low > high) return;
  // An odd size ends on a single centre cell.
  if (low == high) {
    matrix[std::size_t{low} * size + low] = next++;
    return;
  }
  // Each side stops one short of its corner, so every cell of the ring is numbered exactly once;
  // e.g. size 4 numbers ring 0 as 0 to 11 and ring 1 as 12 to 15.
  for (std::uint32_t x = low; x < high; ++x) matrix[std::size_t{low} * size + x] = next++;
  for (std::uint32_t y = low; y < high; ++y) matrix[std::size_t{y} * size + high] = next++;
  for (std::uint32_t x = high; x > low; --x) matrix[std::size_t{high} * size + x] = next++;
  for (std::uint32_t y = high; y > low; --y) matrix[std::size_t{y} * size + low] = next++;
  SpiralRing(matrix, size, ring + 1, next);
}
}  // namespace

std::vector<int> GenerateSpiralMartixRecurs(std::uint32_t size) {
  std::vector<int> matrix(std::size_t{size} * size);
  int next = 0;
  SpiralRing(matrix, size, 0, next);
  // The centre is darkest-first: clustered dots grow from the middle.
  for (int& value : matrix) value = static_cast<int>(size * size) - 1 - value;
  return matrix;
}

}  // namespace OrderedDithering

IndexedOrderedDithering::IndexedOrderedDithering(std::int32_t type) {
  switch (type) {
    case 9:
      size_ = 2;
      break;
    case 10:
      size_ = 4;
      break;
    case 11:
      size_ = 8;
      break;
    case 12:
      size_ = 16;
      break;
    case 13:
      size_ = 4;
      break;
    default:
      size_ = 8;
      break;
  }
  matrix_ = type <= 12 ? OrderedDithering::GenerateBayerMatrix(size_)
                       : OrderedDithering::GenerateSpiralMartixRecurs(size_);
}

void IndexedOrderedDithering::Initialize(std::uint32_t width, std::uint32_t level) {
  Dithering::Initialize(width, level);
  row_ = 0;
  spread_ = 0;
}

void IndexedOrderedDithering::DitherRow(const std::uint8_t* argb, std::uint8_t* indexes,
                                        ColorMap& palette) {
  if (spread_ == 0) {
    // About one step of the palette's colour grid.
    const double levels = std::max(2.0, std::cbrt(static_cast<double>(palette.GetEntriesCount())));
    spread_ = std::max(1, static_cast<int>(255.0 / (levels - 1)));
  }
  const int cells = static_cast<int>(size_ * size_);
  for (std::uint32_t x = 0; x < width_; ++x) {
    const int threshold = matrix_[std::size_t{row_ % size_} * size_ + x % size_];
    // Thresholds are centred on zero and span about one spread. For example, with a 4 x 4 matrix
    // and spread 47, threshold 0 gives -22 and threshold 15 gives 22, before the level scales the
    // offset.
    const int offset =
        ((2 * threshold + 1 - cells) * spread_ / (2 * cells)) * static_cast<int>(level_) / 100;
    const std::uint8_t* p = argb + std::size_t{x} * 4;
    indexes[x] = Nearest(palette, p[2] + offset, p[1] + offset, p[0] + offset);
  }
  ++row_;
}

}  // namespace Pixova
