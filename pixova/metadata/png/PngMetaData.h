#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/png/PngFrameDecoder.h"

namespace Pixova {

// PNG files: the common items, read through PngFrameDecoder.
class PngMetaData final : public MetaData {
 public:
  PngMetaData() : MetaData(FileFormatPng) {}

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<PngFrameDecoder>(*this);
  }
};

}  // namespace Pixova
