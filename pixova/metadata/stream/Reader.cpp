/*
 * Implements Reader's byte and bit reads over a window that subclasses supply through Fill. The
 * position is window_start_ plus offset_, and bit_ counts the bits already used of the byte at
 * offset_; EnsureByte has Fill reload the window once offset_ runs past its end.
 */
#include "pixova/metadata/stream/Reader.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

// A position past the end, which Seek allows, gives 0 rather than wrapping.
std::uint64_t Reader::GetBytesLeft() const {
  const std::uint64_t position = GetPosition();
  return position >= total_ ? 0 : total_ - position;
}

void Reader::Seek(std::int64_t offset, com::SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == com::SeekOrigin::Current) base = static_cast<std::int64_t>(GetPosition());
  if (origin == com::SeekOrigin::End) base = static_cast<std::int64_t>(total_);
  const std::int64_t target = base + offset;
  if (target < 0) Raise(ArgumentOutOfRangeException(u"nOffset", u"the value cannot be < 0"));
  const auto position = static_cast<std::uint64_t>(target);
  bit_ = 0;
  if (position >= window_start_ && position < window_start_ + window_size_) {
    offset_ = static_cast<std::size_t>(position - window_start_);
    return;
  }
  // The check against window_start_ keeps offset_ from wrapping below the window.
  if (position >= total_ && position >= window_start_) {
    // Past the end: nothing to load; the next read raises.
    offset_ = static_cast<std::size_t>(position - window_start_);
    return;
  }
  Load(position);
}

// Fill may return less than asked, for instance when a stream proves shorter; a window that still
// misses the position raises.
void Reader::Load(std::uint64_t position) {
  Fill(position);
  if (position < window_start_ || position - window_start_ >= window_size_) {
    Raise(OutOfRangeException(u"StreamReader"));
  }
  offset_ = static_cast<std::size_t>(position - window_start_);
}

// Aligning first counts a partly read byte as consumed, and the cap keeps the cast to a signed
// offset from going negative.
void Reader::Skip(std::uint64_t bytes) {
  AlignToByte();
  Seek(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX)),
       com::SeekOrigin::Current);
}

void Reader::EnsureByte() {
  if (offset_ < window_size_) return;
  const std::uint64_t position = window_start_ + offset_;
  if (position >= total_) Raise(OutOfRangeException(u"StreamReader"));
  Load(position);
}

// A partly read byte is dropped whole: with bit_ at 3 the next read starts at the following byte.
void Reader::AlignToByte() {
  if (bit_ != 0) {
    bit_ = 0;
    ++offset_;
  }
}

std::uint8_t Reader::ReadByte() {
  AlignToByte();
  EnsureByte();
  return window_[offset_++];
}

void Reader::ReadBytes(void* buffer, std::size_t count) {
  // The partial byte that alignment will drop counts too: 2 bytes left, bit_ at 3 and count 2
  // needs 3, so it raises, leaving the position aligned.
  if (GetBytesLeft() < count + (bit_ ? 1 : 0)) {
    AlignToByte();
    Raise(OutOfRangeException(u"StreamReader"));
  }
  if (ReadAvailable(buffer, count) != count) Raise(OutOfRangeException(u"StreamReader"));
}

std::size_t Reader::ReadAvailable(void* buffer, std::size_t count) {
  AlignToByte();
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count && GetPosition() < total_) {
    if (offset_ >= window_size_ && count - done >= window_size_) {
      // Nothing left in the window and at least a window's worth wanted: one read into the
      // caller's buffer instead of window after window copied out.
      const std::uint64_t position = GetPosition();
      const std::size_t read = ReadThrough(
          position, out + done,
          static_cast<std::size_t>(std::min<std::uint64_t>(count - done, total_ - position)));
      offset_ += read;
      done += read;
      // A stream that ended sooner has lowered the total.
      if (read > 0 || GetPosition() >= total_) continue;
    }
    EnsureByte();
    const std::size_t chunk = std::min(count - done, window_size_ - offset_);
    std::memcpy(out + done, window_ + offset_, chunk);
    offset_ += chunk;
    done += chunk;
  }
  return done;
}

// Readers without a direct path return 0, and ReadAvailable then copies through the window.
std::size_t Reader::ReadThrough(std::uint64_t, std::uint8_t*, std::size_t) {
  return 0;
}

std::uint16_t Reader::ReadUInt16Le() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  // Bytes 0x34 0x12 give 0x1234 here and 0x3412 from ReadUInt16Be.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint16_t Reader::ReadUInt16Be() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t Reader::ReadUInt32Le() {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
         (std::uint32_t{b[3]} << 24);
}

std::uint32_t Reader::ReadUInt32Be() {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         b[3];
}

std::uint32_t Reader::ReadBits(std::uint32_t count) {
  if (count > 32) Raise(ArgumentOutOfRangeException(u"uintBitsCount"));
  std::uint32_t value = 0;
  while (count > 0) {
    EnsureByte();
    // Takes as many bits as remain in the current byte: with byte 0xB4 (10110100) and bit_ 0,
    // reading 3 bits shifts right by 5 and masks with 7, giving 5; a further 7 bits take the low 5
    // (20) and then the top 2 of the next byte.
    const std::uint32_t available = 8 - bit_;
    const std::uint32_t take = std::min(available, count);
    const std::uint32_t bits = (window_[offset_] >> (available - take)) & ((1u << take) - 1);
    value = static_cast<std::uint32_t>((std::uint64_t{value} << take) | bits);
    bit_ += take;
    count -= take;
    if (bit_ == 8) {
      bit_ = 0;
      ++offset_;
    }
  }
  return value;
}

}  // namespace Pixova
