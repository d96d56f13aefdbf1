/*
 * Reads one numeric tag from the first directory of a TIFF-structured byte block. The constructor
 * checks the byte-order mark, the magic number 42 and the directory offset, and stores that offset
 * only when all of them pass, so a zero ifd0_ marks the reader as invalid. ReadNumber then walks
 * the 12-byte entries with U16 and U32, which assemble values in the byte order that the mark
 * chose.
 */
#include "pixova/metadata/TiffTagReader.h"

namespace Pixova {
namespace {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kSignedRational = 10;

}  // namespace

TiffTagReader::TiffTagReader(std::span<const std::uint8_t> data) : data_(data) {
  // Eight bytes hold the order mark, the magic number and the directory offset; shorter data
  // leaves ifd0_ at 0.
  if (data.size() < 8) return;
  if (data[0] == 'I' && data[1] == 'I') {
    little_endian_ = true;
  } else if (data[0] == 'M' && data[1] == 'M') {
    little_endian_ = false;
  } else {
    return;
  }
  if (U16(2) != 42) return;
  const std::uint32_t ifd = U32(4);
  // An offset below 8 would overlap the header, and the directory's two-byte entry count must lie
  // inside the data.
  if (ifd < 8 || ifd > data.size() - 2) return;
  ifd0_ = ifd;
}

std::uint16_t TiffTagReader::U16(std::size_t at) const {
  const std::uint8_t a = data_[at], b = data_[at + 1];
  return static_cast<std::uint16_t>(little_endian_ ? (a | (b << 8)) : ((a << 8) | b));
}

std::uint32_t TiffTagReader::U32(std::size_t at) const {
  const std::uint32_t a = U16(at), b = U16(at + 2);
  return little_endian_ ? (a | (b << 16)) : ((a << 16) | b);
}

std::optional<double> TiffTagReader::ReadNumber(std::uint16_t tag) const {
  if (!IsValid()) return std::nullopt;
  const std::size_t count = U16(ifd0_);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd0_ + 2 + i * 12;
    if (entry + 12 > data_.size()) return std::nullopt;
    if (U16(entry) != tag) continue;
    const std::uint16_t type = U16(entry + 2);
    if (U32(entry + 4) < 1) return std::nullopt;
    if (type == kShort) return U16(entry + 8);
    if (type == kLong) return U32(entry + 8);
    if (type != kRational && type != kSignedRational) return std::nullopt;
    const std::uint32_t offset = U32(entry + 8);
    // Checked as a subtraction, so an offset near 2^32 cannot wrap past the size test.
    if (offset > data_.size() || data_.size() - offset < 8) return std::nullopt;
    const std::uint32_t numerator = U32(offset), denominator = U32(offset + 4);
    if (denominator == 0) return std::nullopt;
    if (type == kSignedRational) {
      return static_cast<double>(static_cast<std::int32_t>(numerator)) /
             static_cast<std::int32_t>(denominator);
    }
    return static_cast<double>(numerator) / denominator;
  }
  return std::nullopt;
}

}  // namespace Pixova
