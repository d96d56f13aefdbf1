/*
 * Answers the GIF-specific metadata items from what the decoder parsed, and passes every other id
 * to MetaData. Width and height give the logical screen when frameIndex is negative and the
 * frame's own size otherwise. Other per-frame items clamp a negative frameIndex to frame 0.
 * File-wide items ignore the frame.
 */
#include "pixova/metadata/gif/GifMetaData.h"

namespace Pixova {

bool GifMetaData::GetItem(MetaDataItem& item) {
  switch (item.id) {
    case ItemWidth:
    case ItemHeight:
    case ItemFrameLeft:
    case ItemFrameTop:
    case ItemFrameDelay:
    case ItemFrameDisposalMethod:
    case ItemTransparentColorIndex:
    case ItemBackgroundColorIndex:
    case ItemLoopCount:
    case ItemGlobalPalette:
      break;
    default:
      return MetaData::GetItem(item);
  }
  // The read-state check runs only for the GIF items; all other ids were handed to the base class
  // above.
  CheckRuntimeReadState(item);
  const auto& decoder = static_cast<const GifFrameDecoder&>(*GetDecoder());
  // A negative index selects frame 0 for the per-frame items.
  const auto frame = static_cast<std::uint32_t>(std::max(item.frameIndex, 0));
  switch (item.id) {
    case ItemWidth:
      // The whole image is the logical screen; a frame has its own size.
      item.Set(static_cast<std::int32_t>(item.frameIndex < 0 ? decoder.GetScreenWidth()
                                                             : decoder.GetFrameInfo(frame).width));
      return true;
    case ItemHeight:
      item.Set(static_cast<std::int32_t>(item.frameIndex < 0 ? decoder.GetScreenHeight()
                                                             : decoder.GetFrameInfo(frame).height));
      return true;
    case ItemFrameLeft:
      item.Set(static_cast<std::int32_t>(decoder.GetFrameInfo(frame).left));
      return true;
    case ItemFrameTop:
      item.Set(static_cast<std::int32_t>(decoder.GetFrameInfo(frame).top));
      return true;
    case ItemFrameDelay:
      item.Set(decoder.GetFrameInfo(frame).delay);
      return true;
    case ItemFrameDisposalMethod:
      item.Set(decoder.GetFrameInfo(frame).disposal);
      return true;
    case ItemTransparentColorIndex:
      item.Set(decoder.GetFrameInfo(frame).transparentIndex);
      return true;
    case ItemBackgroundColorIndex:
      item.Set(decoder.GetBackgroundColorIndex());
      return true;
    case ItemLoopCount:
      item.Set(decoder.GetLoopCount());
      return true;
    // Only ItemGlobalPalette can reach this branch, given the first switch.
    default:
      if (const ColorMap* palette = decoder.GetGlobalPalette()) {
        item.Set(*palette);
      } else {
        // A file without a global colour table leaves the item empty.
        item.Clear();
      }
      return true;
  }
}

}  // namespace Pixova
