#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "pixova/metadata/jpeg/JpegFrameEncoder.h"
#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// JPEG files: reads the common items, the raw IPTC block (item 14) and the parsed EXIF and
// IPTC data (items 38 and 39, empty when absent or unreadable); writes the frame (item 15)
// at the quality of item 35 with the EXIF and IPTC data given as items 38 and 39.
class JpegMetaData final : public MetaData {
 public:
  JpegMetaData() : MetaData(FileFormatJpeg) {}

  // The codec table's test: whether the stream's next bytes are a JPEG file.
  static bool Recognize(com::IStream* stream) {
    return StartsWithSignature(stream, {0xFF, 0xD8, 0xFF});
  }

  bool GetItem(MetaDataItem& item) override;
  void SetItem(MetaDataItem& item) override;

  // The decoder and encoder with their JPEG-only settings, while attached.
  JpegFrameDecoder* GetJpegDecoder() const;
  JpegFrameEncoder* GetJpegEncoder() const;

 protected:
  std::unique_ptr<IFrameDecoderImpl> CreateDecoder() override;
  std::unique_ptr<IFrameEncoderImpl> CreateEncoder() override;
};

}  // namespace Pixova
