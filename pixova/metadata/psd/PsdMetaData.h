#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/psd/PsdFrameDecoder.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// Photoshop files: read only; the common items, the frame count with one frame per layer
// after the merged image, each layer's record (item 37), and the raw IPTC block, EXIF and
// IPTC data (items 14, 38 and 39).
class PsdMetaData final : public MetaData {
 public:
  PsdMetaData() : MetaData(FileFormatPsd) {}

  // The codec table's test: whether the stream's next bytes are a Photoshop file.
  static bool Recognize(com::IStream* stream) {
    return StartsWithSignature(stream, {'8', 'B', 'P', 'S'});
  }

  bool GetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PsdFrameDecoder>(*this);
  }
  void RefreshWrite() override;
};

}  // namespace Pixova
