#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/png/PngFrameDecoder.h"
#include "pixova/metadata/png/PngFrameEncoder.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// PNG files: the common items, read through PngFrameDecoder and written through
// PngFrameEncoder.
class PngMetaData final : public MetaData {
 public:
  PngMetaData() : MetaData(FileFormatPng) {}

  // The codec table's test: whether the stream's next bytes are a PNG file.
  static bool Recognize(com::IStream* stream) {
    return StartsWithSignature(stream, {0x89, 'P', 'N', 'G'});
  }

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PngFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<PngFrameEncoder>(*this);
  }
};

}  // namespace Pixova
