#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes BMP and the first bitmap of an OS/2 bitmap array by the library's own code:
// core (12-byte), info (40-byte), OS/2 2.x and V2-V5 headers; 1, 4, 8, 16, 24 and 32 bits;
// RLE4, RLE8 and bit fields. Every size, offset and count is checked against the file.
class BitmapFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  FileFormat GetFormat() const override { return FileFormatBmp; }

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  // One colour channel of a bit-field layout.
  struct Field {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t max = 0;
  };

  void DoDecodeHeader();
  void LoadBasicParams();
  void ReadMasks();
  void ReadPalette();
  void CheckIndexes(const std::uint8_t* row) const;

  void DoDecodeScanLineUncompessed(std::uint8_t* row);
  void DoDecodeScanLineRle8(std::uint8_t* row);
  void DoDecodeScanLineRle4(std::uint8_t* row);
  // The RLE code common to both depths: fills `row` and keeps the state across rows.
  void DecodeRleRow(std::uint8_t* row, bool fourBits);
  void ConvertBitFields(const std::uint8_t* in, std::uint8_t* out) const;

  std::uint64_t pixel_offset_ = 0;
  std::uint64_t header_end_ = 0;
  std::uint32_t header_size_ = 0;
  std::uint32_t bits_ = 0;
  std::uint32_t compression_ = 0;
  std::uint32_t colors_used_ = 0;
  std::uint32_t image_size_ = 0;
  bool bottom_up_ = true;
  bool rle_ = false;
  bool generic_fields_ = false;
  Field red_, green_, blue_;
  std::uint32_t file_row_bytes_ = 0;
  std::vector<std::uint8_t> file_row_;

  // RLE state between rows.
  std::uint32_t rle_rows_to_skip_ = 0;
  std::uint32_t rle_next_column_ = 0;
  bool rle_ended_ = false;
};

}  // namespace Pixova
