#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/metadata/jpeg/JpegDecompressor.h"

namespace Pixova {

// Decodes JPEG through libjpeg: grayscale to Format8bppGrayscale, CMYK and YCCK to
// Format32bppCmyk (Adobe's inverted values), everything else to Format24bppRgb. Keeps the
// raw EXIF and IPTC blocks and the ICC profile found in the header.
class JpegFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;
  ~JpegFrameDecoder() override;

  FileFormat GetFormat() const override { return FileFormatJpeg; }

  const std::vector<std::uint8_t>* GetRawExifData() const override;
  const std::vector<std::uint8_t>* GetRawIptcData() const override;
  const std::vector<std::uint8_t>* GetColorProfileData() const override;

  // With strict on, libjpeg's warnings (a truncated file among them) fail the decode.
  void SetStrict(bool strict) { strict_ = strict; }
  bool IsStrict() const { return strict_; }

  // The bitmap format a file in `space` decodes to.
  static PixelFormat DecodedPixelFormat(J_COLOR_SPACE space);

  // What a libjpeg error while decoding becomes.
  static std::exception_ptr DecodeFailure(j_common_ptr info);

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;
  void Reset() override;

 private:
  // Reads the header from the start of the data; with `start` also starts decompression.
  void CreateDecompressStruct(bool start);
  void ChooseThumbnailScale();
  void ExtractRawExif();
  void SaveRawIptcData();
  void ExtractColorProfile();
  void ReadResolution();

  std::unique_ptr<JpegDecompressor> decompressor_;
  std::vector<std::uint8_t> exif_;
  std::vector<std::uint8_t> iptc_;
  std::vector<std::uint8_t> profile_;
  bool has_exif_ = false;
  bool has_iptc_ = false;
  bool strict_ = false;
};

}  // namespace Pixova
