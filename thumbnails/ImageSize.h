#pragma once

#include <cstdint>

namespace thumbnails {

// A width and a height in pixels.
struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

}  // namespace thumbnails
