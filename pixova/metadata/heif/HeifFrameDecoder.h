#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/heif/HeifGrid.h"

struct heif_context;
struct heif_image_handle;

namespace Pixova {

class SrgbConversion;

// Decodes HEIF files (HEIC and the other brands) through libheif: HEVC through libde265, and AV1
// through dav1d for a HEIF file that is not marked as AVIF (AVIF has its own decoder). The file's
// primary picture is its one frame, whatever else it holds (sequences, bursts, other pictures):
// tiles of a grid put together, alpha kept, and turned, mirrored and cropped as the container
// says, so that it comes out upright. Pictures of more than 8 bits per sample are reduced to
// 8 bits with rounding. A grid (phones store their photos as tiles) is decoded a band of tiles
// at a time, each tile alone, so that the picture is never held whole, neither coded nor as
// RGB; grids with alpha or a crop are put together by libheif. Colours described by an ICC profile
// or by the `nclx` code points come out in sRGB. Frames are Format24bppRgb, or Format32bppArgb with
// alpha (Format32bppPArgb when the file stores it premultiplied).
class HeifFrameDecoder final : public IFrameDecoderImpl {
 public:
  HeifFrameDecoder(IInternalEventsHostImpl& events, FileFormat format);
  ~HeifFrameDecoder() override;

  FileFormat GetFormat() const override { return format_; }
  // The block of the primary picture's `Exif` item, from its TIFF header on.
  const std::vector<std::uint8_t>* GetRawExifData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;
  bool TurnsFramesUpright() const override { return true; }
  // The largest thumbnail item of the primary picture.
  std::shared_ptr<BitmapData> DecodePreviewPicture() override;

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  struct ContextDeleter {
    void operator()(heif_context* context) const;
  };
  struct HandleDeleter {
    void operator()(heif_image_handle* handle) const;
  };

  // Keeps grid_ when every tile can be decoded alone and put in place here, else forgets it.
  void PrepareTiles();
  void ReadExif();
  void ReadColorProfile();
  // The conversion of the primary picture's colours to sRGB; null when they are sRGB.
  std::unique_ptr<SrgbConversion> ColourConversion() const;
  // Decodes the picture of `handle` (width x height, upright) and hands each row, in the
  // frame's pixel format, to `row`.
  template <class RowSink>
  void DecodeRows(heif_image_handle* handle, std::uint32_t width, std::uint32_t height,
                  RowSink&& row);
  // Decodes the grid a band of tiles at a time and hands each upright row to `row`.
  template <class RowSink>
  void DecodeTileRows(RowSink&& row);

  const FileFormat format_;
  // The whole file: libheif reads items from memory, also from its decoding threads.
  std::vector<std::uint8_t> data_;
  std::unique_ptr<heif_context, ContextDeleter> context_;
  std::unique_ptr<heif_image_handle, HandleDeleter> primary_;
  // The primary picture's grid, when it is decoded a tile at a time.
  std::optional<HeifGrid> grid_;
  std::uint32_t tile_width_ = 0;
  std::uint32_t tile_height_ = 0;
  bool alpha_ = false;
  int bits_ = 8;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
