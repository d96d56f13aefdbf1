#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/webp/WebpFrameDecoder.h"

namespace Pixova {

// WebP files (lossy, lossless, with alpha, animated): the common items, read through
// WebpFrameDecoder.
class WebpMetaData final : public MetaData {
 public:
  WebpMetaData() : MetaData(FileFormatWebp) {}

  // The codec table's test: a RIFF file of form WEBP whose first chunk is an image chunk
  // ("VP8 ", "VP8L" or the extended header "VP8X").
  static bool Recognize(com::IStream* stream);

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<WebpFrameDecoder>(*this);
  }
};

}  // namespace Pixova
