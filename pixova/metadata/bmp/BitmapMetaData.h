#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/bmp/BitmapFrameDecoder.h"

namespace Pixova {

// BMP files: the common items, read through BitmapFrameDecoder.
class BitmapMetaData final : public MetaData {
 public:
  BitmapMetaData() : MetaData(FileFormatBmp) {}

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<BitmapFrameDecoder>(*this);
  }
};

}  // namespace Pixova
