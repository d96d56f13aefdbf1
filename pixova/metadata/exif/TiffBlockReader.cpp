/*
 * Bytes is the single access path, and Read16 and Read32 assemble numbers from it in order_. For a
 * block in memory it returns a subspan directly. For a file it serves requests from one cached
 * window, refilled on a miss and charged against budget_.
 */
#include "pixova/metadata/exif/TiffBlockReader.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/stream/Reader.h"

namespace Pixova {
namespace {

// Reads from a file come in windows of at least this size, so that a directory and its
// small values take few reads.
constexpr std::uint64_t kWindowBytes = 4096;

}  // namespace

TiffBlockReader::TiffBlockReader(Reader& file, std::uint64_t budget)
    : file_(&file), budget_(budget) {}

std::uint64_t TiffBlockReader::Size() const {
  return file_ ? file_->GetSize() : block_.size();
}

std::span<const std::uint8_t> TiffBlockReader::Bytes(std::uint64_t offset,
                                                     std::uint64_t length) const {
  const std::uint64_t size = Size();
  // Written as length > size - offset once offset <= size, so offset + length cannot overflow.
  // With size 100, offset 98 and length 4 it raises, while a zero-length read at offset 100
  // returns an empty span.
  if (offset > size || length > size - offset) {
    Raise(ArgumentOutOfRangeException(u"pReader", u"Data lies beyond the end of the block."));
  }
  if (!file_) {
    return block_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }
  // The window is reused only when the whole request lies inside it; otherwise it is refilled
  // starting at offset.
  if (offset < window_start_ || offset - window_start_ + length > window_.size()) {
    // The refill is at least 4096 bytes, or the request if larger, clipped at the file's end. A
    // 12-byte read at offset 10000 of an 11000-byte file loads 1000 bytes.
    const std::uint64_t wanted = std::min(std::max(length, kWindowBytes), size - offset);
    // Every refill is charged, including one that rereads bytes seen before, so many scattered
    // reads can exhaust the budget.
    if (wanted > budget_) {
      Raise(ArgumentOutOfRangeException(u"pReader", u"Data exceeds the metadata read limit."));
    }
    budget_ -= wanted;
    // Resizing may move the window, which invalidates spans returned earlier.
    window_.resize(static_cast<std::size_t>(wanted));
    window_start_ = offset;
    file_->Seek(static_cast<std::int64_t>(offset));
    file_->ReadBytes(window_.data(), window_.size());
  }
  return std::span<const std::uint8_t>(window_).subspan(
      static_cast<std::size_t>(offset - window_start_), static_cast<std::size_t>(length));
}

std::uint16_t TiffBlockReader::Read16(std::uint64_t offset) const {
  const auto b = Bytes(offset, 2);
  // In little-endian order bytes 0x34 0x12 give 0x1234; in big-endian order they give 0x3412.
  return order_ == ExifByteOrder::LittleEndian ? static_cast<std::uint16_t>(b[0] | b[1] << 8)
                                               : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t TiffBlockReader::Read32(std::uint64_t offset) const {
  const auto b = Bytes(offset, 4);
  if (order_ == ExifByteOrder::LittleEndian) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
  }
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
         std::uint32_t{b[3]};
}

}  // namespace Pixova
