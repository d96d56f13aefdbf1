/*
 * Routes TIFF-specific items. Reads of the frame compression go to the decoder; writes of
 * compression, quality, EXIF and IPTC go to the encoder; every other item goes to MetaData.
 */
#include "pixova/metadata/tiff/TiffMetaData.h"

#include <algorithm>

namespace Pixova {

bool TiffMetaData::GetItem(MetaDataItem& item) {
  if (GetMetadataBlockItem(item)) return true;
  if (item.id != ItemFrameCompression) return MetaData::GetItem(item);
  CheckRuntimeReadState(item);
  auto& decoder = static_cast<TiffFrameDecoder&>(*GetDecoder());
  // A negative frame index selects the first directory.
  decoder.SelectFrame(static_cast<std::uint32_t>(std::max(item.frameIndex, 0)));
  item.Set(decoder.GetFrameCompression());
  return true;
}

void TiffMetaData::SetItem(MetaDataItem& item) {
  if (item.id != ItemFrameCompression && item.id != ItemQuality && item.id != ItemExif &&
      item.id != ItemIptc) {
    MetaData::SetItem(item);
    return;
  }
  CheckRuntimeWriteState(item);
  auto& encoder = static_cast<TiffFrameEncoder&>(*GetEncoder());
  if (item.id == ItemExif) {
    // An empty item resets the encoder to empty storage, so no EXIF or IPTC is written.
    encoder.SetExifData(item.IsEmpty() ? ExifDataStorage() : item.Get<ExifDataStorage>());
    return;
  }
  if (item.id == ItemIptc) {
    encoder.SetIptcData(item.IsEmpty() ? IptcDataStorage() : item.Get<IptcDataStorage>());
    return;
  }
  const auto value = item.Get<std::int64_t>();
  if (item.id == ItemQuality) {
    encoder.SetQuality(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 100)));
  } else {
    // Clamped rather than truncated, so an out-of-range 64-bit value reaches SetCompression as an
    // int32 extreme instead of wrapping to some other code.
    encoder.SetCompression(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)));
  }
}

}  // namespace Pixova
