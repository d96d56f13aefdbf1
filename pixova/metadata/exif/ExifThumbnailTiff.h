#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

class TiffBlockReader;

// Turns an uncompressed EXIF thumbnail (strips described by the thumbnail directory) into a
// small little-endian TIFF file the TIFF decoder reads: one directory with every entry of
// the thumbnail directory, then copies of the strips.
class ExifThumbnailTiff final {
 public:
  // Strip data beyond this is not a thumbnail (400 x 400 pixels of 8-bit RGBA and more).
  static constexpr std::uint64_t kMaxStripBytes = 1 << 20;

  // `directory` is the thumbnail directory parsed from `block`, whose strips it points at.
  // Raises UnexpectedException for strips it cannot find or copy.
  static std::vector<std::uint8_t> Build(const std::map<std::uint16_t, ExifEntry>& directory,
                                         const TiffBlockReader& block);
};

}  // namespace Pixova
