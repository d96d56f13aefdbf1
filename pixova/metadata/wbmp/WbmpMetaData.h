#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/wbmp/WbmpFrameDecoder.h"
#include "pixova/metadata/wbmp/WbmpFrameEncoder.h"

namespace Pixova {

// WBMP files: the common items, read through WbmpFrameDecoder and written through
// WbmpFrameEncoder.
class WbmpMetaData final : public MetaData {
 public:
  WbmpMetaData() : MetaData(FileFormatWbmp) {}

  // The codec table's test: whether the stream's next bytes are a type-0 WBMP file.
  static bool Recognize(com::IStream* stream);

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<WbmpFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<WbmpFrameEncoder>(*this);
  }
};

}  // namespace Pixova
