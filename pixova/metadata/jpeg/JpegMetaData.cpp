/*
 * Connects JPEG metadata to its frame codec. The decoder and encoder it creates are built over
 * this object. Writes of the quality, EXIF and IPTC items go to the encoder's settings, and every
 * other item goes to the base class.
 */
#include "pixova/metadata/jpeg/JpegMetaData.h"

#include <algorithm>

namespace Pixova {

std::unique_ptr<IFrameDecoderImpl> JpegMetaData::CreateDecoder() {
  return std::make_unique<JpegFrameDecoder>(*this);
}

std::unique_ptr<IFrameEncoderImpl> JpegMetaData::CreateEncoder() {
  return std::make_unique<JpegFrameEncoder>(*this);
}

JpegFrameDecoder* JpegMetaData::GetJpegDecoder() const {
  return static_cast<JpegFrameDecoder*>(GetDecoder());
}

JpegFrameEncoder* JpegMetaData::GetJpegEncoder() const {
  // Null unless the object is attached for writing.
  return IsAttachedForWriting() ? static_cast<JpegFrameEncoder*>(GetEncoder()) : nullptr;
}

bool JpegMetaData::GetItem(MetaDataItem& item) {
  // Metadata-block items are tried first; anything they do not answer falls back to the common
  // items.
  if (GetMetadataBlockItem(item)) return true;
  return MetaData::GetItem(item);
}

void JpegMetaData::SetItem(MetaDataItem& item) {
  if (item.id == ItemQuality) {
    CheckRuntimeWriteState(item);
    const auto quality = item.Get<std::int64_t>();
    GetJpegEncoder()->SetQuality(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(quality, 0, 100)));
    return;
  }
  if (item.id == ItemExif) {
    CheckRuntimeWriteState(item);
    // An empty item clears the block by passing default-constructed storage.
    GetJpegEncoder()->SetExifData(item.IsEmpty() ? ExifDataStorage() : item.Get<ExifDataStorage>());
    return;
  }
  if (item.id == ItemIptc) {
    CheckRuntimeWriteState(item);
    GetJpegEncoder()->SetIptcData(item.IsEmpty() ? IptcDataStorage() : item.Get<IptcDataStorage>());
    return;
  }
  MetaData::SetItem(item);
}

}  // namespace Pixova
