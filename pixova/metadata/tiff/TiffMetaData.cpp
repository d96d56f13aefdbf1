#include "pixova/metadata/tiff/TiffMetaData.h"

namespace Pixova {

bool TiffMetaData::GetItem(MetaDataItem& item) {
  if (item.id != ItemFrameCompression) return MetaData::GetItem(item);
  CheckRuntimeReadState(item);
  auto& decoder = static_cast<TiffFrameDecoder&>(*GetDecoder());
  decoder.SelectFrame(static_cast<std::uint32_t>(std::max(item.frameIndex, 0)));
  item.Set(decoder.GetFrameCompression());
  return true;
}

}  // namespace Pixova
