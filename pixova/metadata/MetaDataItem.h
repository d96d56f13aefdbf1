#pragma once

#include <cstdint>

#include "pixova/Common/DataItem.h"
#include "pixova/transforms/InterpolationMode.h"

namespace Pixova {

// What a MetaDataItem asks for or gives. Bitmaps (items 15 and 16) travel as
// std::shared_ptr<BitmapData>, byte blocks as std::vector<std::uint8_t>.
enum MetaDataItemId : std::int32_t {
  ItemWidth = 1,
  ItemHeight = 2,
  ItemPixelFormat = 3,
  ItemFileFormat = 4,
  ItemFrameLeft = 5,
  ItemFrameTop = 6,
  ItemFrameCount = 7,
  ItemFrameDisposalMethod = 9,
  ItemFrameCompression = 10,
  ItemFrameDelay = 11,
  ItemHorizontalResolution = 12,
  ItemVerticalResolution = 13,
  ItemRawIptc = 14,
  ItemFrame = 15,
  ItemThumbnail = 16,
  ItemGifFrameValue = 17,
  ItemGlobalPalette = 20,
  ItemBackgroundColorIndex = 21,
  ItemTransparentColorIndex = 22,
  ItemLoopCount = 23,
  ItemGifSetting = 24,
  ItemQuality = 35,
  ItemPsdLayer = 37,
  ItemExif = 38,
  ItemIptc = 39,
};

// A request for one item of an image, or one item to write.
class MetaDataItem : public DataItem {
 public:
  MetaDataItem() = default;
  explicit MetaDataItem(std::int32_t id, std::int32_t frameIndex = 0)
      : id(id), frameIndex(frameIndex) {}

  std::int32_t id = 0;
  // -1 means the whole image.
  std::int32_t frameIndex = 0;
  // The ResolutionUnit for resolution items (inches unless set).
  std::int32_t parameter = 1;
  std::uint32_t thumbnailWidth = 100;
  std::uint32_t thumbnailHeight = 100;
  std::int32_t thumbnailInterpolationMode = InterpolationModeAnisotropic2x2;
  // Whether a thumbnail decode may let the codec scale while decoding; off decodes every
  // row at full size.
  bool thumbnailScaledDecode = true;
  std::int32_t flag = 1;
};

}  // namespace Pixova
