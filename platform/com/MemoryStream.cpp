/*
 * Implements the stream interface over a byte vector guarded by one mutex, so each call is atomic
 * with respect to the others on the same stream; it also defines the stream interface's id. The
 * position may lie past the end: reads there return nothing, and a write there first grows the
 * vector.
 */
#include "platform/com/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace com {

const Guid& IStream::Iid() {
  static const Guid iid = ParseGuidLiteral("{0000000C-0000-0000-C000-000000000046}");
  return iid;
}

HRESULT MemoryStream::Read(void* buffer, std::size_t count, std::size_t* done) {
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(mutex_);
  // A position past the end, left by Seek or SetSize, reads as zero bytes available.
  const std::size_t available = position_ < data_.size() ? data_.size() - position_ : 0;
  const std::size_t n = std::min(count, available);
  if (n) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  if (done) *done = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* buffer, std::size_t count, std::size_t* done) {
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(mutex_);
  if (count > data_.max_size() - position_) return STG_E_MEDIUMFULL;
  // Growing value-initialises the gap between the old end and the position, so skipped bytes read
  // back as zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  if (count) std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  if (done) *done = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) {
  std::lock_guard lock(mutex_);
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin:
      base = 0;
      break;
    case SeekOrigin::Current:
      base = static_cast<std::int64_t>(position_);
      break;
    case SeekOrigin::End:
      base = static_cast<std::int64_t>(data_.size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // Only a move before the start fails: from base 10, offset -11 is rejected and offset 5 lands at
  // 15.
  if ((offset < 0 && -offset > base)) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<std::size_t>(base + offset);
  if (position) *position = position_;
  return S_OK;
}

HRESULT MemoryStream::SetSize(std::uint64_t size) {
  std::lock_guard lock(mutex_);
  if (size > data_.max_size()) return STG_E_MEDIUMFULL;
  // The position is not clamped, so shrinking below it leaves the position past the new end.
  data_.resize(static_cast<std::size_t>(size));
  return S_OK;
}

HRESULT MemoryStream::Stat(StreamStat* stat, std::uint32_t flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(mutex_);
  if (flags & STATFLAG_NONAME) {
    stat->name.clear();
  } else {
    stat->name = name_;
  }
  stat->size = data_.size();
  return S_OK;
}

std::vector<std::uint8_t> MemoryStream::Data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

}  // namespace com
