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
  return IsAttachedForWriting() ? static_cast<JpegFrameEncoder*>(GetEncoder()) : nullptr;
}

bool JpegMetaData::GetItem(MetaDataItem& item) {
  if (item.id == ItemRawIptc) {
    CheckRuntimeReadState(item);
    const std::vector<std::uint8_t>* iptc = GetJpegDecoder()->GetRawIptcData();
    if (iptc) {
      item.Set(*iptc);
    } else {
      item.Clear();
    }
    return true;
  }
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
  MetaData::SetItem(item);
}

}  // namespace Pixova
