#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes GIF. Each image of the file is a frame of its own size, with its local colour
// table or the global one; the LZW switch of the library gates every read. The records are
// read here rather than by giflib, which refuses a minimum code size above 8: other encoders
// write up to 11, the largest whose codes still fit in 12 bits.
class GifFrameDecoder final : public IFrameDecoderImpl {
 public:
  // What the file says about one image and the graphic control extension before it.
  struct FrameInfo {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
    std::int32_t disposal = 0;
    // Hundredths of a second.
    std::int32_t delay = 0;
    // -1 when the frame has no transparent colour.
    std::int32_t transparentIndex = -1;
    // Where the image's local colour table starts (0 when it uses the global one) and how
    // many entries it has; where its minimum code size byte is.
    std::uint64_t colorTableOffset = 0;
    std::uint32_t colorTableSize = 0;
    std::uint64_t dataOffset = 0;
  };

  using IFrameDecoderImpl::IFrameDecoderImpl;
  ~GifFrameDecoder() override;

  FileFormat GetFormat() const override { return FileFormatGif; }

  const FrameInfo& GetFrameInfo(std::uint32_t frameIndex) const;
  std::uint32_t GetScreenWidth() const { return screen_width_; }
  std::uint32_t GetScreenHeight() const { return screen_height_; }
  std::int32_t GetBackgroundColorIndex() const { return background_index_; }
  // The playback count of the NETSCAPE2.0 extension: -1 endless, 0 when absent.
  std::int32_t GetLoopCount() const { return loop_count_; }
  const ColorMap* GetGlobalPalette() const { return global_palette_.get(); }

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  // Reads the records after the screen descriptor, collecting every image.
  void ReadRecords();
  // Reads an extension after its label; false when the data ends inside it. A graphic
  // control extension fills `pending`, the NETSCAPE2.0 one the loop count.
  bool ReadExtension(std::uint8_t label, FrameInfo& pending);
  // Reads a colour table of `size` entries at the reader's position.
  std::unique_ptr<ColorMap> ReadColorTable(std::uint32_t size);
  std::unique_ptr<ColorMap> MakePalette(const FrameInfo& frame, PixelFormat& format);

  std::vector<FrameInfo> frames_;
  std::unique_ptr<ColorMap> global_palette_;
  std::uint32_t screen_width_ = 0;
  std::uint32_t screen_height_ = 0;
  std::int32_t background_index_ = 0;
  std::int32_t loop_count_ = 0;
  // The data sub-block being decoded.
  std::array<std::uint8_t, 255> block_{};
};

}  // namespace Pixova
