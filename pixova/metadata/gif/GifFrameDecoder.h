#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

struct GifFileType;

namespace Pixova {

// Decodes GIF through giflib. Each image of the file is a frame of its own size, with its
// local colour table or the global one; the LZW switch of the library gates every read.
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
  struct GifCloser {
    void operator()(GifFileType* gif) const;
  };
  using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

  GifPtr Open();
  // Reads records up to the image descriptor of `frameIndex`, or through the whole file
  // (collecting every frame) when `frameIndex` is negative.
  void Walk(GifFileType* gif, std::int64_t frameIndex);
  std::unique_ptr<ColorMap> MakePalette(const GifFileType* gif, const FrameInfo& frame,
                                        PixelFormat& format) const;
  static int ReadData(GifFileType* gif, unsigned char* buffer, int length);

  std::vector<FrameInfo> frames_;
  std::unique_ptr<ColorMap> global_palette_;
  std::uint32_t screen_width_ = 0;
  std::uint32_t screen_height_ = 0;
  std::int32_t background_index_ = 0;
  std::int32_t loop_count_ = 0;
};

}  // namespace Pixova
