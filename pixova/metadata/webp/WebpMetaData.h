#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/webp/WebpFrameDecoder.h"
#include "pixova/metadata/webp/WebpFrameEncoder.h"

namespace Pixova {

// WebP files (lossy, lossless, with alpha, animated): the common items, read through
// WebpFrameDecoder and written through WebpFrameEncoder, which takes the quality (item 35),
// lossless compression (item 10, FrameCompressionLossless; anything else is lossy) and the
// EXIF data (item 38).
class WebpMetaData final : public MetaData {
 public:
  WebpMetaData() : MetaData(FileFormatWebp) {}

  // The codec table's test: a RIFF file of form WEBP whose first chunk is an image chunk
  // ("VP8 ", "VP8L" or the extended header "VP8X").
  static bool Recognize(com::IStream* stream);

  // The common items, and the EXIF data (38).
  bool GetItem(MetaDataItem& item) override {
    return GetMetadataBlockItem(item) || MetaData::GetItem(item);
  }
  void SetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<WebpFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<WebpFrameEncoder>(*this);
  }

 private:
  WebpFrameEncoder& Encoder() const { return static_cast<WebpFrameEncoder&>(*GetEncoder()); }
};

}  // namespace Pixova
