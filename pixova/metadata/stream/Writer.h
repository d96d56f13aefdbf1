#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

namespace Pixova {

// Byte and bit writes with a position. Bits fill each byte from its most significant end;
// byte writes first complete a partly written byte with zero bits.
class Writer {
 public:
  virtual ~Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void WriteBytes(const void* data, std::size_t count);
  void WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }
  void WriteUInt16Le(std::uint16_t value);
  void WriteUInt16Be(std::uint16_t value);
  void WriteUInt32Le(std::uint32_t value);
  void WriteUInt32Be(std::uint32_t value);
  // Writes `count` copies of `value`.
  void Memset(std::uint8_t value, std::size_t count);
  // Writes the low `count` (at most 32) bits of `value`, most significant first.
  void WriteBits(std::uint32_t value, std::uint32_t count);
  void FlushBits();

  // Moves to a byte position; a negative result raises ArgumentOutOfRangeException.
  virtual void Seek(std::int64_t offset, com::SeekOrigin origin = com::SeekOrigin::Begin) = 0;
  virtual std::uint64_t GetPosition() const = 0;
  // Hands everything buffered to the target.
  virtual void Flush() {}

 protected:
  Writer() = default;
  virtual void WriteRaw(const std::uint8_t* data, std::size_t count) = 0;

 private:
  std::uint8_t pending_ = 0;
  std::uint32_t pending_bits_ = 0;
};

// Writes to a stream through a buffer.
class StreamWriter final : public Writer {
 public:
  static constexpr std::size_t kDefaultBufferSize = 4096;

  StreamWriter(com::IStream* stream, std::size_t bufferSize = kDefaultBufferSize);
  ~StreamWriter() override;

  void Seek(std::int64_t offset, com::SeekOrigin origin = com::SeekOrigin::Begin) override;
  std::uint64_t GetPosition() const override { return stream_position_ + buffer_.size(); }
  void Flush() override;

 private:
  void WriteRaw(const std::uint8_t* data, std::size_t count) override;

  com::ComPtr<com::IStream> stream_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t stream_position_ = 0;
};

// Writes into a growing block of memory.
class MemoryWriter final : public Writer {
 public:
  void Seek(std::int64_t offset, com::SeekOrigin origin = com::SeekOrigin::Begin) override;
  std::uint64_t GetPosition() const override { return position_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  void WriteRaw(const std::uint8_t* data, std::size_t count) override;

  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace Pixova
