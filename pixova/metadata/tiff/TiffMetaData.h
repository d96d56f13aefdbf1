#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/tiff/TiffFrameDecoder.h"

namespace Pixova {

// TIFF files: the common items per directory and the frame compression code (item 10).
class TiffMetaData final : public MetaData {
 public:
  TiffMetaData() : MetaData(FileFormatTiff) {}

  bool GetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<TiffFrameDecoder>(*this);
  }
};

}  // namespace Pixova
