#include "pixova/metadata/exif/TiffBlockReader.h"

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

std::span<const std::uint8_t> TiffBlockReader::Bytes(std::uint64_t offset,
                                                     std::uint64_t length) const {
  if (offset > block_.size() || length > block_.size() - offset) {
    Raise(ArgumentOutOfRangeException(u"pReader", u"Data lies beyond the end of the block."));
  }
  return block_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::uint16_t TiffBlockReader::Read16(std::uint64_t offset) const {
  const auto b = Bytes(offset, 2);
  return order_ == ExifByteOrder::LittleEndian ? static_cast<std::uint16_t>(b[0] | b[1] << 8)
                                               : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t TiffBlockReader::Read32(std::uint64_t offset) const {
  const auto b = Bytes(offset, 4);
  if (order_ == ExifByteOrder::LittleEndian) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
  }
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
         std::uint32_t{b[3]};
}

}  // namespace Pixova
