/*
 * Error diffusion dithering. The constructor picks a kernel of taps (offset right, offset down,
 * weight) and a divisor. DitherRow walks a row left to right: it adds the error already carried to
 * each pixel, chooses the pixel's entry, then pushes the new error out through the taps. Three
 * error rows are kept and rotated after each row, so rows must arrive top-down after one
 * Initialize for the width.
 */
#include "pixova/colorconversion/IndexedErrorDiffusion.h"

#include <algorithm>

namespace Pixova {

IndexedErrorDiffusion::IndexedErrorDiffusion(std::int32_t type) {
  switch (type) {
    case 1:  // Floyd-Steinberg
      taps_ = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
      divisor_ = 16;
      break;
    case 2:  // Jarvis, Judice and Ninke
      taps_ = {{1, 0, 7}, {2, 0, 5},  {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5},
               {2, 1, 3}, {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5},  {1, 2, 3}, {2, 2, 1}};
      divisor_ = 48;
      break;
    case 3:  // Stucki
      taps_ = {{1, 0, 8}, {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
               {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2}, {2, 2, 1}};
      divisor_ = 42;
      break;
    case 4:  // Burkes
      taps_ = {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}};
      divisor_ = 32;
      break;
    case 5:  // Sierra
      taps_ = {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5},
               {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3},  {1, 2, 2}};
      divisor_ = 32;
      break;
    case 6:  // two-row Sierra
      taps_ = {{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 3}, {1, 1, 2}, {2, 1, 1}};
      divisor_ = 16;
      break;
    case 7:  // Sierra Lite
      taps_ = {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}};
      divisor_ = 4;
      break;
    default:  // Atkinson: spreads only three quarters of the error
      taps_ = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
      divisor_ = 8;
      break;
  }
}

void IndexedErrorDiffusion::Initialize(std::uint32_t width, std::uint32_t level) {
  Dithering::Initialize(width, level);
  // Each row has two spare pixels on both sides, so taps with dx from -2 to 2 index inside the
  // vector. All rows start at zero.
  for (auto& row : errors_) row.assign((std::size_t{width} + 4) * 3, 0);
}

void IndexedErrorDiffusion::DitherRow(const std::uint8_t* argb, std::uint8_t* indexes,
                                      ColorMap& palette) {
  const auto at = [](std::uint32_t x, int dx) {
    // Maps a pixel and an offset to the first of its three channels, shifted by the two-pixel
    // margin; e.g. x 0 with dx -2 maps to 0.
    return (static_cast<std::size_t>(x + 2 + dx)) * 3;
  };
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint8_t* p = argb + std::size_t{x} * 4;
    const int* carried = &errors_[0][at(x, 0)];
    // Carried errors are stored as weight times error and divided only here. For example, a
    // Floyd-Steinberg red error of 16 adds 112 to the right neighbour, which reads back as 7.
    // Pixel bytes are blue, green, red, alpha.
    const int red = p[2] + carried[0] / divisor_;
    const int green = p[1] + carried[1] / divisor_;
    const int blue = p[0] + carried[2] / divisor_;
    const std::uint8_t index = Nearest(palette, red, green, blue);
    indexes[x] = index;
    const std::uint32_t chosen = palette.GetEntryArgb(index);
    // The error is measured from the clamped colour, so carried error cannot keep growing past the
    // channel range. It is then scaled by the level in percent.
    const int error[3] = {
        (std::clamp(red, 0, 255) - static_cast<int>((chosen >> 16) & 0xFF)) * int(level_) / 100,
        (std::clamp(green, 0, 255) - static_cast<int>((chosen >> 8) & 0xFF)) * int(level_) / 100,
        (std::clamp(blue, 0, 255) - static_cast<int>(chosen & 0xFF)) * int(level_) / 100};
    for (const Tap& tap : taps_) {
      const std::int64_t target = std::int64_t{x} + tap.dx;
      // Taps that fall off either end of the row are dropped rather than wrapped, so their share
      // of the error is lost.
      if (target < 0 || target >= width_) continue;
      int* cell = &errors_[tap.dy][at(x, tap.dx)];
      for (int c = 0; c < 3; ++c) cell[c] += error[c] * tap.weight;
    }
  }
  // The next row becomes the current one, and the old current row, once cleared, becomes the row
  // two below.
  std::rotate(std::begin(errors_), std::begin(errors_) + 1, std::end(errors_));
  std::fill(errors_[2].begin(), errors_[2].end(), 0);
}

}  // namespace Pixova
