#pragma once

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/pcx/PcxFrameDecoder.h"

namespace Pixova {

// PCX files: read only, through PcxFrameDecoder.
class PcxMetaData final : public MetaData {
 public:
  PcxMetaData() : MetaData(FileFormatPcx) {}

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PcxFrameDecoder>(*this);
  }
  void RefreshWrite() override { Raise(MetaDataWritingNotAllowedException()); }
};

}  // namespace Pixova
