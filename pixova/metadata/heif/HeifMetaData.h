#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/heif/HeifFrameDecoder.h"

namespace Pixova {

// HEIF files, read through HeifFrameDecoder: HEIC (HEVC-coded pictures, what phones write)
// and other HEIF files are formats of their own, told apart by the brands of the file. AVIF
// has its own (AvifMetaData).
class HeifMetaData : public MetaData {
 public:
  explicit HeifMetaData(FileFormat format) : MetaData(format), format_(format) {}

  // The codec table's tests: a `ftyp` box with a brand of HEVC-coded HEIF (HEIC), or with
  // only the general HEIF brands (HEIF). Neither takes an AVIF file.
  static bool RecognizeHeic(com::IStream* stream);
  static bool RecognizeHeif(com::IStream* stream);

  // The common items, and the EXIF data (38).
  bool GetItem(MetaDataItem& item) override {
    return GetMetadataBlockItem(item) || MetaData::GetItem(item);
  }

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<HeifFrameDecoder>(*this, format_);
  }

 private:
  const FileFormat format_;
};

}  // namespace Pixova
