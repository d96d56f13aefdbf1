#pragma once

#include <cstdint>

namespace Pixova {

// The compression of a frame (item 10): read from TIFF files, and chosen for writing TIFF
// (none, PackBits, JPEG, Deflate, LZW), BMP (none, or run-length for 4- and 8-bit frames) and
// WebP (lossless; anything else is lossy).
enum FrameCompressionType : std::int32_t {
  FrameCompressionOther = 0,
  FrameCompressionNone = 1,
  FrameCompressionPackBits = 2,
  FrameCompressionJpeg = 3,
  FrameCompressionDeflate = 4,
  FrameCompressionRle = 5,
  FrameCompressionCcittGroup3 = 6,
  FrameCompressionCcittGroup4 = 7,
  FrameCompressionLzw = 8,
  FrameCompressionLossless = 9,
};

}  // namespace Pixova
