#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/Stream.h"

namespace Pixova {

// A buffered reader over a window of data, positions counted in bits. Bits are read from
// the most significant end of each byte; byte reads first skip to the next whole byte.
// Reading past the end raises OutOfRangeException.
class Reader {
 public:
  virtual ~Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::uint64_t GetSize() const { return total_; }
  std::uint64_t GetSizeInBits() const { return total_ * 8; }
  std::uint64_t GetPosition() const { return window_start_ + offset_; }
  std::uint64_t GetPositionInBits() const { return GetPosition() * 8 + bit_; }
  std::uint64_t GetBytesLeft() const;

  // Moves to a byte position; a negative result raises ArgumentOutOfRangeException.
  void Seek(std::int64_t offset, com::SeekOrigin origin = com::SeekOrigin::Begin);
  void Skip(std::uint64_t bytes);

  std::uint8_t ReadByte();
  // Reads exactly `count` bytes.
  void ReadBytes(void* buffer, std::size_t count);
  // Reads up to `count` bytes and returns how many there were.
  std::size_t ReadAvailable(void* buffer, std::size_t count);
  std::uint16_t ReadUInt16Le();
  std::uint16_t ReadUInt16Be();
  std::uint32_t ReadUInt32Le();
  std::uint32_t ReadUInt32Be();

  // Reads `count` (at most 32) bits, most significant first.
  std::uint32_t ReadBits(std::uint32_t count);
  void AlignToByte();

 protected:
  Reader() = default;

  // Makes the window (`window_`, `window_size_` bytes from `window_start_`) hold the byte
  // at `offset`, which is below the total size.
  virtual void Fill(std::uint64_t offset) = 0;
  // Reads up to `count` bytes from `offset` (below the total size) straight into `out`,
  // bypassing the window, for large reads; returns how many it read, 0 when this reader
  // only reads through its window.
  virtual std::size_t ReadThrough(std::uint64_t offset, std::uint8_t* out, std::size_t count);

  const std::uint8_t* window_ = nullptr;
  std::size_t window_size_ = 0;
  std::uint64_t window_start_ = 0;
  std::uint64_t total_ = 0;

 private:
  // Ensures the current byte is inside the window; raises at the end of the data.
  void EnsureByte();
  void Load(std::uint64_t position);

  std::size_t offset_ = 0;
  std::uint32_t bit_ = 0;
};

}  // namespace Pixova
