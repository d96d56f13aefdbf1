#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/psd/PsdFrameDecoder.h"

namespace Pixova {

// Photoshop files: read only; the common items and the raw IPTC block (item 14).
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
