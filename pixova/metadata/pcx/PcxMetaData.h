#pragma once

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/pcx/PcxFrameDecoder.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// PCX files: read only, through PcxFrameDecoder.
class PcxMetaData final : public MetaData {
 public:
  PcxMetaData() : MetaData(FileFormatPcx) {}

  // The codec table's test: whether the stream's next bytes are a PCX file: its manufacturer byte
  // and RLE flag.
  static bool Recognize(com::IStream* stream) {
    std::uint8_t header[3];
    return PeekBytes(stream, header, 3) == 3 && header[0] == 0x0A && header[2] == 0x01;
  }

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PcxFrameDecoder>(*this);
  }
  void RefreshWrite() override { Raise(MetaDataWritingNotAllowedException()); }
};

}  // namespace Pixova
