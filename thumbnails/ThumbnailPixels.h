#pragma once

#include <cstdint>
#include <vector>

#include "thumbnails/ImageSize.h"

namespace thumbnails {

// Preview pixels for the file lists: rows top-down, 32 bits per pixel (blue, green, red, alpha),
// `size.width * 4` bytes a row, with what the decode learnt about the file.
struct ThumbnailPixels {
  std::vector<std::uint8_t> pixels;
  ImageSize size;
  ImageSize originalSize;  // the image's own size, as stored
  std::int32_t fileFormat = 0;
};

}  // namespace thumbnails
