#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/avif/AvifFrameDecoder.h"

namespace Pixova {

// AVIF files: HEIF files of AV1-coded pictures, read through libavif (AvifFrameDecoder).
class AvifMetaData final : public MetaData {
 public:
  AvifMetaData() : MetaData(FileFormatAvif) {}

  // The codec table's test: a `ftyp` box with the brand of an AVIF picture or sequence.
  static bool Recognize(com::IStream* stream);
  static bool IsAvifBrand(const std::vector<std::uint32_t>& brands);

  // The common items, and the EXIF data (38).
  bool GetItem(MetaDataItem& item) override {
    return GetMetadataBlockItem(item) || MetaData::GetItem(item);
  }

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<AvifFrameDecoder>(*this);
  }
};

}  // namespace Pixova
