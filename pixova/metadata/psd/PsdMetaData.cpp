#include "pixova/metadata/psd/PsdMetaData.h"

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

bool PsdMetaData::GetItem(MetaDataItem& item) {
  if (item.id != ItemRawIptc) return MetaData::GetItem(item);
  CheckRuntimeReadState(item);
  if (const std::vector<std::uint8_t>* iptc = GetDecoder()->GetRawIptcData()) {
    item.Set(*iptc);
  } else {
    item.Clear();
  }
  return true;
}

void PsdMetaData::RefreshWrite() {
  Raise(MetaDataWritingNotAllowedException());
}

}  // namespace Pixova
