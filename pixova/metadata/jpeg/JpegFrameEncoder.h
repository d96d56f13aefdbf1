#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameEncoderImpl.h"
#include "pixova/metadata/jpeg/JpegCompressor.h"

namespace Pixova {

// Encodes Format24bppRgb, Format8bppGrayscale and Format32bppCmyk bitmaps as baseline JPEG
// at a quality, with the EXIF block (APP1), the IPTC record (APP13) and the bitmap's colour
// profile (APP2) written after the JFIF header.
class JpegFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  // Limited to 0..100.
  void SetQuality(std::int32_t quality);
  std::int32_t GetQuality() const { return quality_; }
  bool GetCmykInversion() const { return cmyk_inversion_; }

  // The EXIF TIFF structure (without the "Exif" header) to write; empty for none.
  void SetRawExifData(std::vector<std::uint8_t> exif) { exif_ = std::move(exif); }
  // The IPTC record to write inside a Photoshop resource block; empty for none.
  void SetRawIptcData(std::vector<std::uint8_t> iptc) { iptc_ = std::move(iptc); }

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

  static void JpegLibErrorExitEncode(j_common_ptr info);

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  void WriteExifData(jpeg_compress_struct& info);
  void WriteIptcData(jpeg_compress_struct& info);
  void WriteColorProfile(jpeg_compress_struct& info, const std::string& path);

  std::int32_t quality_ = 75;
  bool cmyk_inversion_ = true;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> iptc_;
};

}  // namespace Pixova
