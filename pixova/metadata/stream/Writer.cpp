/*
 * Implements Writer's byte and bit output and two targets for it: a stream behind a buffer and a
 * growing memory block. Every write ends in WriteRaw, and partial bits wait in pending_ until a
 * byte is complete or a byte write, Flush or Seek pads it with zeros. Seeks are absolute
 * underneath, with a negative result raising.
 */
#include "pixova/metadata/stream/Writer.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

std::int64_t CheckedTarget(std::int64_t base, std::int64_t offset) {
  const std::int64_t target = base + offset;
  if (target < 0) Raise(ArgumentOutOfRangeException(u"nOffset", u"the value cannot be < 0"));
  return target;
}

}  // namespace

void Writer::WriteBytes(const void* data, std::size_t count) {
  FlushBits();
  if (count > 0) WriteRaw(static_cast<const std::uint8_t*>(data), count);
}

void Writer::WriteUInt16Le(std::uint16_t value) {
  // 0x1234 is written as 34 12 here and as 12 34 by WriteUInt16Be.
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                             static_cast<std::uint8_t>(value >> 8)};
  WriteBytes(b, 2);
}

void Writer::WriteUInt16Be(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value)};
  WriteBytes(b, 2);
}

void Writer::WriteUInt32Le(std::uint32_t value) {
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  WriteBytes(b, 4);
}

void Writer::WriteUInt32Be(std::uint32_t value) {
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  WriteBytes(b, 4);
}

void Writer::Memset(std::uint8_t value, std::size_t count) {
  // A 1 KiB block serves any count without allocating: 2500 bytes go out as 1024, 1024 and 452.
  std::uint8_t block[1024];
  std::memset(block, value, sizeof block);
  while (count > 0) {
    const std::size_t chunk = std::min(count, sizeof block);
    WriteBytes(block, chunk);
    count -= chunk;
  }
}

void Writer::WriteBits(std::uint32_t value, std::uint32_t count) {
  if (count > 32) Raise(ArgumentOutOfRangeException(u"uintBitsCount"));
  while (count > 0) {
    // Fills the pending byte from its top free bit: with 5 bits pending, writing 1101 puts 110 in
    // the low 3 bits, writes the full byte, then puts 1 at the top of a new one.
    const std::uint32_t room = 8 - pending_bits_;
    const std::uint32_t take = std::min(room, count);
    const std::uint32_t bits = (value >> (count - take)) & ((1u << take) - 1);
    pending_ = static_cast<std::uint8_t>(pending_ | (bits << (room - take)));
    pending_bits_ += take;
    count -= take;
    if (pending_bits_ == 8) {
      const std::uint8_t byte = pending_;
      pending_ = 0;
      pending_bits_ = 0;
      WriteRaw(&byte, 1);
    }
  }
}

void Writer::FlushBits() {
  if (pending_bits_ == 0) return;
  const std::uint8_t byte = pending_;
  pending_ = 0;
  pending_bits_ = 0;
  WriteRaw(&byte, 1);
}

StreamWriter::StreamWriter(com::IStream* stream, std::size_t bufferSize)
    : stream_(stream), capacity_(std::max<std::size_t>(bufferSize, 1)) {
  if (!stream) Raise(ArgumentNullPointerException(u"pStream"));
  buffer_.reserve(capacity_);
  // If the stream cannot report its position, counting starts at 0.
  if (!com::Succeeded(stream->Seek(0, com::SeekOrigin::Current, &stream_position_))) {
    stream_position_ = 0;
  }
}

StreamWriter::~StreamWriter() {
  CatchAll([this] { Flush(); });
}

void StreamWriter::WriteRaw(const std::uint8_t* data, std::size_t count) {
  // Flushing first keeps bytes in order; a write of at least a buffer's size then goes straight to
  // the stream: with capacity 4096, 100 buffered and 5000 written, the 100 go first, then the
  // 5000.
  if (buffer_.size() + count > capacity_) Flush();
  if (count >= capacity_) {
    std::size_t done = 0;
    if (!com::Succeeded(stream_->Write(data, count, &done)) || done != count) {
      Raise(StreamWriteException());
    }
    stream_position_ += count;
    return;
  }
  buffer_.insert(buffer_.end(), data, data + count);
}

void StreamWriter::Flush() {
  // Pending bits are padded into the buffer first. On failure the buffer is cleared before
  // raising, so the destructor's Flush does not write the same bytes again.
  FlushBits();
  if (buffer_.empty()) return;
  std::size_t done = 0;
  const com::HRESULT result = stream_->Write(buffer_.data(), buffer_.size(), &done);
  if (!com::Succeeded(result) || done != buffer_.size()) {
    buffer_.clear();
    Raise(StreamWriteException());
  }
  stream_position_ += buffer_.size();
  buffer_.clear();
}

void StreamWriter::Seek(std::int64_t offset, com::SeekOrigin origin) {
  // Buffered bytes must land before the position changes; End uses the stream's size, which after
  // the flush includes them.
  Flush();
  std::int64_t base = 0;
  if (origin == com::SeekOrigin::Current) base = static_cast<std::int64_t>(stream_position_);
  if (origin == com::SeekOrigin::End) {
    com::StreamStat stat;
    if (!com::Succeeded(stream_->Stat(&stat, com::STATFLAG_NONAME))) Raise(StreamStatException());
    base = static_cast<std::int64_t>(stat.size);
  }
  const std::int64_t target = CheckedTarget(base, offset);
  if (!com::Succeeded(stream_->Seek(target, com::SeekOrigin::Begin, &stream_position_))) {
    Raise(StreamSeekException());
  }
}

void MemoryWriter::WriteRaw(const std::uint8_t* data, std::size_t count) {
  // After a seek back, writes overwrite; past the end they grow the block.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, data, count);
  position_ += count;
}

void MemoryWriter::Seek(std::int64_t offset, com::SeekOrigin origin) {
  FlushBits();
  std::int64_t base = 0;
  if (origin == com::SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == com::SeekOrigin::End) base = static_cast<std::int64_t>(data_.size());
  position_ = static_cast<std::size_t>(CheckedTarget(base, offset));
  // A seek beyond the end grows the block with zero bytes: size 10 and Seek(4, End) gives size 14.
  if (position_ > data_.size()) data_.resize(position_);
}

}  // namespace Pixova
