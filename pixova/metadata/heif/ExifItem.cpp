/*
 * Returns the TIFF-headed EXIF bytes of a HEIF Exif item: the whole item if it already starts with
 * a TIFF header, otherwise what follows the big-endian offset field plus the offset it gives.
 */
#include "pixova/metadata/heif/ExifItem.h"

namespace Pixova {
namespace {

constexpr std::size_t kExifOffsetField = 4;

bool StartsWithTiffHeader(std::span<const std::uint8_t> data) {
  return data.size() >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                              (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

}  // namespace

std::vector<std::uint8_t> ExifBlockOfItem(std::span<const std::uint8_t> item) {
  if (StartsWithTiffHeader(item)) return {item.begin(), item.end()};
  if (item.size() <= kExifOffsetField) return {};
  const std::uint64_t offset = std::uint64_t{item[0]} << 24 | std::uint64_t{item[1]} << 16 |
                               std::uint64_t{item[2]} << 8 | item[3];
  // Example: an offset of 6 gives start 10. Sixty-four bits keep the sum from wrapping.
  const std::uint64_t start = kExifOffsetField + offset;
  if (start >= item.size()) return {};
  return {item.begin() + static_cast<std::ptrdiff_t>(start), item.end()};
}

}  // namespace Pixova
