#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

class Reader;

// Reads numbers of a TIFF-structured block at offsets from its start, in the block's byte
// order. Every read is checked against the block's end. The block is either in memory or
// a whole file read through a Reader a window at a time, so that a large TIFF file is not
// held: then a span handed out stays valid only until the next read, and reading stops
// once `budget` bytes have been taken from the file.
class TiffBlockReader final {
 public:
  explicit TiffBlockReader(std::span<const std::uint8_t> block) : block_(block) {}
  TiffBlockReader(Reader& file, std::uint64_t budget);

  ExifByteOrder Order() const { return order_; }
  void SetOrder(ExifByteOrder order) { order_ = order; }
  std::uint64_t Size() const;

  std::uint16_t Read16(std::uint64_t offset) const;
  std::uint32_t Read32(std::uint64_t offset) const;
  // `length` bytes at `offset`; raises when they reach past the end.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t length) const;

 private:
  std::span<const std::uint8_t> block_;
  ExifByteOrder order_ = ExifByteOrder::LittleEndian;
  Reader* file_ = nullptr;
  mutable std::vector<std::uint8_t> window_;
  mutable std::uint64_t window_start_ = 0;
  mutable std::uint64_t budget_ = 0;
};

}  // namespace Pixova
