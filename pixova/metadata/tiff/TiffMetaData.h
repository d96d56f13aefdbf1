#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/Signature.h"
#include "pixova/metadata/tiff/TiffFrameDecoder.h"
#include "pixova/metadata/tiff/TiffFrameEncoder.h"

namespace Pixova {

// TIFF files: the common items per directory, the frame compression code (item 10), and
// the raw IPTC block, EXIF and IPTC data (items 14, 38 and 39). Writes one frame with the
// compression of item 10, the JPEG quality of item 35 and the EXIF data of item 38.
class TiffMetaData final : public MetaData {
 public:
  TiffMetaData() : MetaData(FileFormatTiff) {}

  // The codec table's test: whether the stream's next bytes are a TIFF file (either byte order).
  static bool Recognize(com::IStream* stream) {
    return StartsWithSignature(stream, {'I', 'I'}) || StartsWithSignature(stream, {'M', 'M'});
  }

  bool GetItem(MetaDataItem& item) override;
  void SetItem(MetaDataItem& item) override;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override {
    return std::make_unique<TiffFrameDecoder>(*this);
  }
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override {
    return std::make_unique<TiffFrameEncoder>(*this);
  }
};

}  // namespace Pixova
