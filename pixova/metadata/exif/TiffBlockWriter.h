#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

// Appends numbers to a growing buffer in a chosen byte order, and patches them in place.
class TiffBlockWriter final {
 public:
  explicit TiffBlockWriter(ExifByteOrder order) : order_(order) {}

  std::size_t Size() const { return buffer_.size(); }
  void Put8(std::uint8_t value) { buffer_.push_back(value); }
  void Put16(std::uint16_t value);
  void Put32(std::uint32_t value);
  void PutBytes(std::span<const std::uint8_t> bytes);
  // Zero bytes up to `size`.
  void PadTo(std::size_t size);
  // Writes one directory value: `count` elements of `elementSize` bytes held in host order.
  void PutElements(std::span<const std::uint8_t> hostOrder, std::uint32_t elementSize);

  std::vector<std::uint8_t> Take() { return std::move(buffer_); }

 private:
  ExifByteOrder order_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace Pixova
