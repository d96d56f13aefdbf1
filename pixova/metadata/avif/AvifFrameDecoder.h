#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

struct avifDecoder;
struct avifImage;

namespace Pixova {

class SrgbConversion;

// Decodes AVIF through libavif (AV1 through dav1d). libavif hands out the decoder's own YUV
// planes, and rows are converted to RGB a band at a time, so that a decode holds the coded
// picture once instead of once more as RGB (libheif kept both and more). The file's primary
// picture is its one frame (the first picture of a sequence without one): grids put
// together, alpha kept, and cropped, turned and mirrored as the container says, so that it
// comes out upright. Pictures of more than 8 bits per sample are reduced to 8 bits with
// rounding. Colours described by an ICC profile or by the `nclx` code points come out in sRGB.
// Frames are Format24bppRgb, or Format32bppArgb with alpha (Format32bppPArgb when the file
// stores it premultiplied).
class AvifFrameDecoder final : public IFrameDecoderImpl {
 public:
  explicit AvifFrameDecoder(IInternalEventsHostImpl& events);
  ~AvifFrameDecoder() override;

  FileFormat GetFormat() const override { return FileFormatAvif; }
  // The block of the picture's `Exif` item, from its TIFF header on.
  const std::vector<std::uint8_t>* GetRawExifData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;
  bool TurnsFramesUpright() const override { return true; }

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const;
  };

  void ReadExif(const avifImage& image);
  // Decodes the picture and hands each upright row, in the frame's pixel format, to `row`.
  template <class RowSink>
  void DecodeRows(RowSink&& row);

  // The whole file: libavif reads items from memory.
  std::vector<std::uint8_t> data_;
  std::unique_ptr<avifDecoder, DecoderDeleter> decoder_;
  bool alpha_ = false;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
