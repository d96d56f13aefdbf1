#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pixova/metadata/IFrameEncoderImpl.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/metadata/jpeg/JpegCodingParameters.h"
#include "pixova/metadata/jpeg/JpegCompressor.h"

namespace Pixova {

// Encodes Format24bppRgb, Format8bppGrayscale and Format32bppCmyk bitmaps as baseline JPEG
// at a quality, with the EXIF block (APP1), the IPTC record (APP13) and the bitmap's colour
// profile (APP2) written after the JFIF header.
class JpegFrameEncoder final : public IFrameEncoderImpl {
 public:
  // From this quality up colour keeps its full resolution (1x1 chroma sampling, as other
  // encoders write it there): below it, chroma at half resolution each way (2x2) is the
  // better use of the bytes.
  static constexpr std::int32_t kFullChromaQuality = 90;

  using IFrameEncoderImpl::IFrameEncoderImpl;

  // Limited to 0..100.
  void SetQuality(std::int32_t quality);
  std::int32_t GetQuality() const { return quality_; }
  bool GetCmykInversion() const { return cmyk_inversion_; }

  // Copies of the EXIF and IPTC data to write (empty storages write nothing).
  void SetExifData(const ExifDataStorage& exif) { exif_ = exif; }
  void SetIptcData(const IptcDataStorage& iptc) { iptc_ = iptc; }
  // Encode with another file's colour space, sampling and tables instead of the quality.
  void SetCodingParameters(JpegCodingParameters parameters) { coding_ = std::move(parameters); }

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

  // What a libjpeg error while encoding becomes.
  static std::exception_ptr EncodeFailure(j_common_ptr info);

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  void WriteExifData(jpeg_compress_struct& info);
  void WriteIptcData(jpeg_compress_struct& info);
  void WriteColorProfile(jpeg_compress_struct& info, const std::string& path);

  std::int32_t quality_ = 75;
  bool cmyk_inversion_ = true;
  ExifDataStorage exif_;
  IptcDataStorage iptc_;
  std::optional<JpegCodingParameters> coding_;
};

}  // namespace Pixova
