/*
 * Writes numbers into buffer_ in the byte order chosen at construction. PutElements converts
 * directory values kept in host order into that order, one 8-, 16- or 32-bit word at a time.
 */
#include "pixova/metadata/exif/TiffBlockWriter.h"

#include <cstring>

namespace Pixova {

void TiffBlockWriter::Put16(std::uint16_t value) {
  if (order_ == ExifByteOrder::LittleEndian) {
    Put8(static_cast<std::uint8_t>(value));
    Put8(static_cast<std::uint8_t>(value >> 8));
  } else {
    Put8(static_cast<std::uint8_t>(value >> 8));
    Put8(static_cast<std::uint8_t>(value));
  }
}

void TiffBlockWriter::Put32(std::uint32_t value) {
  if (order_ == ExifByteOrder::LittleEndian) {
    for (int shift = 0; shift < 32; shift += 8) Put8(static_cast<std::uint8_t>(value >> shift));
  } else {
    for (int shift = 24; shift >= 0; shift -= 8) Put8(static_cast<std::uint8_t>(value >> shift));
  }
}

void TiffBlockWriter::PutBytes(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Only grows the buffer; a size at or below the current one writes nothing.
void TiffBlockWriter::PadTo(std::size_t size) {
  if (buffer_.size() < size) buffer_.resize(size, 0);
}

void TiffBlockWriter::PutElements(std::span<const std::uint8_t> hostOrder,
                                  std::uint32_t elementSize) {
  // Rationals are pairs of 32-bit words.
  const std::uint32_t word = elementSize == 8 ? 4 : elementSize;
  // Only whole words are written, so trailing bytes short of a word are dropped. Element size 1
  // copies bytes unchanged.
  for (std::size_t at = 0; at + word <= hostOrder.size(); at += word) {
    if (word == 2) {
      std::uint16_t value;
      std::memcpy(&value, hostOrder.data() + at, 2);
      // With little-endian order the SHORT value 0x0102 is written as 02 01.
      Put16(value);
    } else if (word == 4) {
      std::uint32_t value;
      std::memcpy(&value, hostOrder.data() + at, 4);
      Put32(value);
    } else {
      Put8(hostOrder[at]);
    }
  }
}

}  // namespace Pixova
