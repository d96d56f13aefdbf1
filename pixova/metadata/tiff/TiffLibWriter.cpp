/*
 * Serves as the in-memory file behind a libtiff write handle. libtiff's Write, Read and Seek
 * callbacks share one position_ over data_, so libtiff can reread and patch what it has already
 * written. Close flushes the handle and moves the bytes out.
 */
#include "pixova/metadata/tiff/TiffLibWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// Classic TIFF offsets are 32 bits.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;
// What is written was decoded first: its strips are no larger than the picture in memory.
constexpr tmsize_t kNoAllocationLimit = 0;

}  // namespace

TiffLibWriter::TiffLibWriter() {
  if (!Open("w", kNoAllocationLimit)) Raise(UnexpectedException(com::Utf8ToUtf16(GetLastError())));
}

TiffLibWriter::~TiffLibWriter() {
  // Reached only when Close was not called: the handle is freed without flushing.
  if (tiff_) TIFFCleanup(tiff_);
}

void TiffLibWriter::Check(int result) const {
  if (result == 0) Raise(UnexpectedException(com::Utf8ToUtf16(GetLastError())));
}

std::vector<std::uint8_t> TiffLibWriter::Close() {
  // The handle is cleared first so the destructor cannot free it again, and the error is cleared
  // so only messages from this flush count.
  TIFF* tiff = tiff_;
  tiff_ = nullptr;
  ClearLastError();
  TIFFClose(tiff);
  // TIFFClose gives no result; a failed flush leaves its message.
  if (!GetLastError().empty()) Raise(UnexpectedException(com::Utf8ToUtf16(GetLastError())));
  return std::move(data_);
}

tmsize_t TiffLibWriter::Read(void* buffer, tmsize_t size) {
  if (size <= 0 || position_ >= data_.size()) return 0;
  const auto count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffLibWriter::Write(const void* buffer, tmsize_t size) {
  if (size < 0) return -1;
  const std::uint64_t end = position_ + static_cast<std::uint64_t>(size);
  if (end > kMaxFileSize) return -1;
  try {
    // A gap left by seeking past the end is filled with zero bytes. With 100 bytes stored, a seek
    // to 200 and a 4-byte write leave 204 bytes, with bytes 100..199 zero.
    if (end > data_.size()) data_.resize(end);
  } catch (...) {
    return -1;
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(size));
  position_ = end;
  return size;
}

toff_t TiffLibWriter::Seek(toff_t offset, int whence) {
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = position_;
  if (whence == SEEK_END) base = data_.size();
  const std::uint64_t target = base + offset;
  // A sum that wraps or passes the 32-bit limit is refused, and the position stays where it was.
  if (target < base || target > kMaxFileSize) return static_cast<toff_t>(-1);
  position_ = target;
  return target;
}

}  // namespace Pixova
