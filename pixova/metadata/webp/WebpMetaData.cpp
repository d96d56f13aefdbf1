/*
 * Adds the WebP file test and the write-side items. Quality, lossless compression and EXIF data go
 * to the WebpFrameEncoder, and every other item goes to the common MetaData handling.
 */
#include "pixova/metadata/webp/WebpMetaData.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixova/metadata/FrameCompression.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

bool WebpMetaData::Recognize(com::IStream* stream) {
  // "RIFF", the RIFF size, "WEBP", then the first chunk's name.
  std::array<std::uint8_t, 16> head{};
  // A stream shorter than 16 bytes is not WebP; the RIFF size field at offset 4 is not checked.
  if (PeekBytes(stream, head.data(), head.size()) != head.size()) return false;
  const auto at = [&](std::size_t offset, const char* text) {
    return std::memcmp(head.data() + offset, text, 4) == 0;
  };
  return at(0, "RIFF") && at(8, "WEBP") && (at(12, "VP8 ") || at(12, "VP8L") || at(12, "VP8X"));
}

void WebpMetaData::SetItem(MetaDataItem& item) {
  switch (item.id) {
    case ItemQuality:
      CheckRuntimeWriteState(item);
      // Out-of-range qualities are clamped, not rejected: 150 becomes 100 and -5 becomes 0.
      Encoder().SetQuality(
          static_cast<std::int32_t>(std::clamp<std::int64_t>(item.Get<std::int64_t>(), 0, 100)));
      return;
    case ItemFrameCompression:
      CheckRuntimeWriteState(item);
      // Every other compression value selects lossy.
      Encoder().SetLossless(item.Get<std::int64_t>() == FrameCompressionLossless);
      return;
    case ItemExif: {
      CheckRuntimeWriteState(item);
      std::vector<std::uint8_t> block;
      // An empty item, or EXIF storage holding nothing, leaves block empty, so the encoder writes
      // no EXIF chunk.
      if (!item.IsEmpty()) {
        const auto exif = item.Get<ExifDataStorage>();
        if (!exif.IsEmpty()) block = exif.Data().SerializeForJpeg();
      }
      // The chunk holds the TIFF structure without the JPEG segment's "Exif\0\0".
      constexpr std::size_t kMarker = 6;
      // A block of six bytes or fewer is kept as it is.
      if (block.size() > kMarker) block.erase(block.begin(), block.begin() + kMarker);
      Encoder().SetExif(std::move(block));
      return;
    }
    default:
      MetaData::SetItem(item);
  }
}

}  // namespace Pixova
