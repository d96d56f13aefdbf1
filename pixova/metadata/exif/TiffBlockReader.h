#pragma once

#include <cstdint>
#include <span>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

// Reads numbers of a TIFF-structured block at offsets from its start, in the block's byte
// order. Every read is checked against the block's end.
class TiffBlockReader final {
 public:
  explicit TiffBlockReader(std::span<const std::uint8_t> block) : block_(block) {}

  ExifByteOrder Order() const { return order_; }
  void SetOrder(ExifByteOrder order) { order_ = order; }
  std::size_t Size() const { return block_.size(); }

  std::uint16_t Read16(std::uint64_t offset) const;
  std::uint32_t Read32(std::uint64_t offset) const;
  // `length` bytes at `offset`; raises when they reach past the end.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t length) const;

 private:
  std::span<const std::uint8_t> block_;
  ExifByteOrder order_ = ExifByteOrder::LittleEndian;
};

}  // namespace Pixova
