#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/psd/PsdFrameDecoder.h"

namespace Pixova {

// Photoshop files: read only; the common items, the frame count with one frame per layer
// after the merged image, each layer's record (item 37), and the raw IPTC block, EXIF and
// IPTC data (items 14, 38 and 39).
class PsdMetaData final : public MetaData {
 public:
  PsdMetaData() : MetaData(FileFormatPsd) {}

  bool GetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PsdFrameDecoder>(*this);
  }
  void RefreshWrite() override;
};

}  // namespace Pixova
