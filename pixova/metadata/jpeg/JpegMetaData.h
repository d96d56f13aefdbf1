#pragma once

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "pixova/metadata/jpeg/JpegFrameEncoder.h"

namespace Pixova {

// JPEG files: reads the common items and the raw IPTC block (item 14); writes the frame
// (item 15) at the quality of item 35.
class JpegMetaData final : public MetaData {
 public:
  JpegMetaData() : MetaData(FileFormatJpeg) {}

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
