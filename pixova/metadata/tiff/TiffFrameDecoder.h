#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

class TiffLibReader;

// Decodes TIFF through libtiff: every directory is a frame. Strips are read a row at a
// time and tiles a band of tile rows at a time, so the picture is never held whole;
// YCbCr data goes through libtiff's RGBA interface in bands as well. The EXIF data is the
// file's own structure and the IPTC data its IPTC tag.
class TiffFrameDecoder final : public IFrameDecoderImpl {
 public:
  explicit TiffFrameDecoder(IInternalEventsHostImpl& events);
  ~TiffFrameDecoder() override;

  FileFormat GetFormat() const override { return FileFormatTiff; }
  const std::vector<std::uint8_t>* GetColorProfileData() const override;
  // The IPTC tag of the first directory.
  const std::vector<std::uint8_t>* GetRawIptcData() const override;
  // The file's own directories: the first as IFD0, the next as IFD1, with the EXIF, GPS
  // and interoperability directories they point to.
  bool GetExifData(ExifDataStorage* pData) const override;

  // The frame compression code of the current directory (0 other, 1 none, 2 PackBits,
  // 3 JPEG, 4 Deflate, 5 CCITT RLE, 6 CCITT Group 3, 7 CCITT Group 4, 8 LZW).
  std::int32_t GetFrameCompression() const { return frame_compression_; }
  // Makes `frameIndex` the current directory and reads its header facts.
  void SelectFrame(std::uint32_t frameIndex);

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  void ReadDirectory();
  void ReadIptcTag();
  PixelFormat GetTiffPixelFormat() const;
  void ReadPalette();
  void DecodeRgba();
  // Reads `rows` rows from `y` as contiguous samples (planes interleaved).
  void ReadBand(std::uint32_t y, std::uint32_t rows, std::vector<std::uint8_t>& band);
  // Turns one row of file samples into the frame's pixel format.
  void ConvertRow(const std::uint8_t* in, std::uint8_t* out) const;
  void Unpremultiply(std::uint8_t* row) const;

  std::unique_ptr<TiffLibReader> tiff_;
  std::vector<std::uint8_t> profile_;
  std::vector<std::uint8_t> iptc_;
  std::int32_t frame_compression_ = 0;
  std::uint16_t compression_ = 1;
  std::uint16_t photometric_ = 0;
  std::uint16_t bits_ = 1;
  std::uint16_t samples_ = 1;
  std::uint16_t planar_ = 1;
  std::uint16_t sample_format_ = 1;
  // The extra sample is premultiplied alpha, which the library's formats do not hold.
  bool associated_alpha_ = false;
  bool tiled_ = false;
  std::uint32_t tile_width_ = 0;
  std::uint32_t tile_height_ = 0;
  // Bytes of one row of contiguous samples as the file holds them.
  std::size_t file_row_bytes_ = 0;
  std::vector<std::uint16_t> palette_alpha_colors_;
};

}  // namespace Pixova
