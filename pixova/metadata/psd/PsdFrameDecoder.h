#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes the merged image of a Photoshop file by the library's own code: grayscale,
// duotone, indexed, RGB and CMYK at 8 and 16 bits, raw or PackBits, with an alpha channel
// when the file has one more channel than its colour mode needs. Rows are assembled from
// the channels one at a time.
class PsdFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  FileFormat GetFormat() const override { return FileFormatPsd; }
  const std::vector<std::uint8_t>* GetRawIptcData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  void ReadColorModeData();
  void ReadImageResources();
  PixelFormat GetFramePixelFormat() const;
  // Reads row `y` of channel `channel` into `out` (row_bytes_ bytes).
  void ReadChannelRow(std::uint32_t channel, std::uint32_t y, std::uint8_t* out);
  void UnpackBits(std::uint32_t packedSize, std::uint8_t* out);

  std::uint32_t channels_ = 0;
  std::uint32_t used_channels_ = 0;
  std::uint32_t depth_ = 0;
  std::uint32_t mode_ = 0;
  std::uint32_t row_bytes_ = 0;
  std::uint16_t compression_ = 0;
  std::uint64_t data_offset_ = 0;
  // For PackBits: where each channel row starts and how many bytes it has.
  std::vector<std::uint64_t> row_offsets_;
  std::vector<std::uint16_t> row_sizes_;
  std::vector<std::uint8_t> palette_rgb_;
  std::vector<std::uint8_t> iptc_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
