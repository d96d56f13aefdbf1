#include "pixova/metadata/bmp/BitmapMetaData.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/FrameCompression.h"

namespace Pixova {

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
