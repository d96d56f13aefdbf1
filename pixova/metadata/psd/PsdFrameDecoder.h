#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/psd/PsdChannelRows.h"
#include "pixova/metadata/psd/PsdLayerData.h"

namespace Pixova {

// Decodes Photoshop files by the library's own code: frame 0 is the merged image, frames
// 1 and up are the layers, each of its own rectangle. Grayscale, duotone, indexed, RGB and
// CMYK at 8 and 16 bits, raw or PackBits, with an alpha channel when the merged image has
// one more channel than its colour mode needs or a layer has a transparency channel.
// Rows are assembled from the channels one at a time.
class PsdFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  // The most layers and the most channels of one layer a file may have.
  static constexpr std::uint32_t kMaxLayers = 256;
  static constexpr std::uint32_t kMaxLayerChannels = 256;

  FileFormat GetFormat() const override { return FileFormatPsd; }
  const std::vector<std::uint8_t>* GetRawExifData() const override;
  const std::vector<std::uint8_t>* GetRawIptcData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;

  // The layer shown as frame `frameIndex` (1 and up).
  const PsdLayerData& GetLayerData(std::uint32_t frameIndex) const;

 protected:
  void ReadHeader() override;
  void SelectFrameHeader() override;
  void DecodeFrameInternal() override;
  void Reset() override;

 private:
  struct Channel {
    std::int16_t id = 0;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
  };
  struct Layer {
    PsdLayerData data;
    std::vector<Channel> channels;
  };

  void ReadColorModeData();
  void ReadImageResources();
  void ReadLayerAndMaskSection();
  void ReadLayerInfo(std::uint64_t end);
  void ReadLayerRecord(Layer& layer, std::uint64_t end);
  void ReadLayerExtraData(Layer& layer, std::uint64_t end);
  void ReadMergedImageHeader();
  PixelFormat GetFramePixelFormat(bool alpha) const;
  std::uint32_t ModeChannelCount() const;
  bool ModeHasAlpha() const;
  // The rows of channel `id` of a layer, or none when the layer lacks it.
  std::optional<PsdChannelRows> LayerChannelRows(const Layer& layer, std::int16_t id) const;

  std::uint32_t channels_ = 0;
  std::uint32_t depth_ = 0;
  std::uint32_t mode_ = 0;
  std::uint32_t merged_width_ = 0;
  std::uint32_t merged_height_ = 0;
  PixelFormat merged_format_ = 0;
  // The merged image's channels in use, in file order.
  std::vector<PsdChannelRows> merged_rows_;
  std::vector<Layer> layers_;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> iptc_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
