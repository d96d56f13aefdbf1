#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/bmp/BitmapFrameDecoder.h"
#include "pixova/metadata/bmp/BitmapFrameEncoder.h"

namespace Pixova {

// BMP files: the common items, read through BitmapFrameDecoder; written through
// BitmapFrameEncoder, run-length coded when item 10 asks for FrameCompressionRle.
class BitmapMetaData final : public MetaData {
 public:
  BitmapMetaData() : MetaData(FileFormatBmp) {}

  // The codec table's test: whether the stream's next bytes are a BMP file (or an OS/2 bitmap
  // array).
  static bool Recognize(com::IStream* stream);

  void SetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<BitmapFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<BitmapFrameEncoder>(*this);
  }
};

}  // namespace Pixova
