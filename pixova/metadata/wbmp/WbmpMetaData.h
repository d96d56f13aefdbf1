#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/wbmp/WbmpFrameDecoder.h"

namespace Pixova {

// WBMP files: the common items, read through WbmpFrameDecoder.
class WbmpMetaData final : public MetaData {
 public:
  WbmpMetaData() : MetaData(FileFormatWbmp) {}

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<WbmpFrameDecoder>(*this);
  }
};

}  // namespace Pixova
