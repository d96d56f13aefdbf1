#include "pixova/metadata/bmp/BitmapMetaData.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/FrameCompression.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint16_t BmpType(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b)
                                                                       << 8);
}

// A 14-byte file header of type `type` followed by an info header of a known size.
bool IsBitmapHeader(const std::uint8_t* header, std::size_t size) {
  if (size < 18) return false;
  const std::uint16_t type = Le16(header);
  if (type != BmpType('B', 'M') && type != BmpType('C', 'I') && type != BmpType('C', 'P') &&
      type != BmpType('I', 'C')) {
    return false;
  }
  const std::uint32_t infoSize = Le16(header + 14) | std::uint32_t{Le16(header + 16)} << 16;
  for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (infoSize == known) return true;
  }
  return false;
}

}  // namespace

// "BM" alone, as it always was; the rarer OS/2 types ("CI", "CP", "IC", and a "BA" array
// of bitmaps) also need a believable header, as two letters alone match much text.
bool BitmapMetaData::Recognize(com::IStream* stream) {
  std::uint8_t header[14 + 18];
  const std::size_t got = PeekBytes(stream, header, sizeof header);
  if (got < 2) return false;
  const std::uint16_t type = Le16(header);
  if (type == BmpType('B', 'M')) return true;
  if (type == BmpType('B', 'A')) return got >= 14 && IsBitmapHeader(header + 14, got - 14);
  return IsBitmapHeader(header, got);
}

void BitmapMetaData::SetItem(MetaDataItem& item) {
  if (item.id != ItemFrameCompression) {
    MetaData::SetItem(item);
    return;
  }
  CheckRuntimeWriteState(item);
  const auto compression = item.Get<std::int64_t>();
  if (compression != FrameCompressionNone && compression != FrameCompressionRle) {
    Raise(CompressionTypeException());
  }
  static_cast<BitmapFrameEncoder*>(GetEncoder())
      ->SetRunLengthEncoding(compression == FrameCompressionRle);
}

}  // namespace Pixova
