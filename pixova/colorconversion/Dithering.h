#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/ColorMap.h"
#include "pixova/Common/PixelFormat.h"

namespace Pixova {

// Chooses palette indexes for rows of Format32bppArgb pixels so that the picture's tones
// survive a small palette. Rows are given top-down, one call each.
class Dithering {
 public:
  virtual ~Dithering() = default;

  // Types 1-8 error diffusion (Floyd-Steinberg, Jarvis-Judice-Ninke, Stucki, Burkes,
  // Sierra, two-row Sierra, Sierra Lite, Atkinson), 9-12 ordered with Bayer matrices of 2,
  // 4, 8 and 16, 13-14 ordered with spiral matrices of 4 and 8, 15 noise.
  static std::unique_ptr<Dithering> CreateDithering(PixelFormat workingFormat,
                                                    PixelFormat destinationFormat,
                                                    std::int32_t type);

  // `level` is the strength in percent.
  virtual void Initialize(std::uint32_t width, std::uint32_t level) {
    width_ = width;
    level_ = level;
  }
  virtual void DitherRow(const std::uint8_t* argb, std::uint8_t* indexes, ColorMap& palette) = 0;

 protected:
  static std::uint8_t Nearest(ColorMap& palette, int red, int green, int blue);

  std::uint32_t width_ = 0;
  std::uint32_t level_ = 100;
};

}  // namespace Pixova
