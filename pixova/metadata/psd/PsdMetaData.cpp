/*
 * Answers Photoshop metadata queries: block items first, then item 37 as the layer record of the
 * asked frame, with other items left to the base class; preparing a write raises.
 */
#include "pixova/metadata/psd/PsdMetaData.h"

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

bool PsdMetaData::GetItem(MetaDataItem& item) {
  if (GetMetadataBlockItem(item)) return true;
  if (item.id != ItemPsdLayer) return MetaData::GetItem(item);
  CheckRuntimeReadState(item);
  const auto& decoder = static_cast<const PsdFrameDecoder&>(*GetDecoder());
  // Frame 0 is the merged image, which is no layer.
  if (item.frameIndex <= 0) {
    item.Clear();
  } else {
    item.Set(decoder.GetLayerData(static_cast<std::uint32_t>(item.frameIndex)));
  }
  return true;
}

void PsdMetaData::RefreshWrite() {
  Raise(MetaDataWritingNotAllowedException());
}

}  // namespace Pixova
