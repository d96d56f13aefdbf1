/*
 * Steps through consecutive 8BIM resource blocks in a caller-owned buffer, keeping only a read
 * position. Each call to Next parses one header and checks every length against the bytes left. It
 * returns the block's data as a view into that buffer, so the buffer must outlive the blocks.
 */
#include "pixova/metadata/AdobeResourceBlockIterator.h"

#include <cstring>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

constexpr std::uint8_t kSignature[4] = {'8', 'B', 'I', 'M'};

bool HasSignatureAt(std::span<const std::uint8_t> data, std::size_t at) {
  // The size test comes first so that data.size() - 4 cannot wrap around for short data.
  return data.size() >= 4 && at <= data.size() - 4 &&
         std::memcmp(data.data() + at, kSignature, 4) == 0;
}

[[noreturn]] void RaiseTruncated() {
  Raise(ArgumentException(u"pData", u"Resource block reaches past the end of the buffer."));
}

}  // namespace

AdobeResourceBlockIterator::AdobeResourceBlockIterator(std::span<const std::uint8_t> data)
    : data_(data) {
  if (data.data() == nullptr) Raise(ArgumentNullPointerException(u"pData"));
  if (data.size() < 4) {
    Raise(ArgumentOutOfRangeException(u"uintDataSize",
                                      u"The value of the argument is too small. Size of the "
                                      u"buffer must be at least above signature length."));
  }
  if (!HasSignatureAt(data, 0)) {
    Raise(ArgumentException(u"pData", u"Cannot find signature in specified buffer."));
  }
}

std::optional<AdobeResourceBlockIterator::Block> AdobeResourceBlockIterator::Next() {
  // Padding bytes may trail the last block.
  if (!HasSignatureAt(data_, position_)) return std::nullopt;
  std::size_t at = position_ + 4;
  auto remaining = [&] { return data_.size() - at; };
  // Needs the two id bytes and the name's length byte.
  if (remaining() < 3) RaiseTruncated();
  const std::uint16_t id = static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
  at += 2;
  // The name's length byte plus the name, padded to an even size.
  std::size_t nameSize = std::size_t{1} + data_[at];
  // A length byte of 0 gives 1, padded to 2; a length byte of 3 gives 4, which is kept.
  nameSize += nameSize & 1;
  // Covers the name and the four length bytes.
  if (remaining() < nameSize + 4) RaiseTruncated();
  at += nameSize;
  const std::uint32_t length = std::uint32_t{data_[at]} << 24 | std::uint32_t{data_[at + 1]} << 16 |
                               std::uint32_t{data_[at + 2]} << 8 | std::uint32_t{data_[at + 3]};
  at += 4;
  if (length > remaining()) RaiseTruncated();
  const Block block{id, data_.subspan(at, length)};
  at += length;
  // The pad byte after odd-length data is skipped only when present, so data that ends without it
  // still parses.
  if ((length & 1) && at < data_.size()) ++at;
  position_ = at;
  return block;
}

}  // namespace Pixova
