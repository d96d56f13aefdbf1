#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameEncoderImpl.h"

namespace Pixova {

// Writes BMP files with a 40-byte header (56 bytes for 1-5-5-5 with alpha), bottom-up:
// 1, 4 and 8-bit indexed frames with their palette, 16-bit 5-5-5, 5-6-5 (bit fields) and
// 1-5-5-5, 24 and 32-bit RGB. With run-length coding on, 4- and 8-bit frames are written
// as RLE4 and RLE8. The resolution is stored as pixels per metre.
class BitmapFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  void SetRunLengthEncoding(bool on) { rle_ = on; }
  bool GetRunLengthEncoding() const { return rle_; }

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

  // One row of indexes coded as RLE8 or RLE4 (`bits` 8 or 4, pixels packed as in the
  // bitmap), ending with the end-of-line code.
  static void EncodeRleRow(const std::uint8_t* row, std::uint32_t width, std::uint32_t bits,
                           std::vector<std::uint8_t>& out);

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  bool rle_ = false;
};

}  // namespace Pixova
