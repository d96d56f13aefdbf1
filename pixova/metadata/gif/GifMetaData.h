#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/gif/GifFrameDecoder.h"
#include "pixova/metadata/gif/GifFrameEncoder.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// GIF files: the common items plus each frame's position, delay, disposal and transparent
// index, the background index, the loop count and the global palette. Writes one frame
// through GifFrameEncoder.
class GifMetaData final : public MetaData {
 public:
  GifMetaData() : MetaData(FileFormatGif) {}

  // The codec table's test: whether the stream's next bytes are a GIF file.
  static bool Recognize(com::IStream* stream) {
    return StartsWithSignature(stream, {'G', 'I', 'F'});
  }

  bool GetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<GifFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<GifFrameEncoder>(*this);
  }
};

}  // namespace Pixova
