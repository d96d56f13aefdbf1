#pragma once

#include <cstdint>

#include "pixova/metadata/FrameCompression.h"
#include "pixova/metadata/IFrameEncoderImpl.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"

namespace Pixova {

// Writes a one-directory TIFF through libtiff: bilevel, palette, gray (with alpha), RGB(A)
// and CMYK(A) at 8 and 16 bits, uncompressed or with PackBits, Deflate, LZW or JPEG (at a
// quality; 8-bit gray, RGB as YCbCr, or CMYK). The resolution, the colour profile and the
// EXIF data go into the file: descriptive tags of the primary directory into the image's
// own directory, the EXIF and GPS directories as sub-directories; the IPTC record into the
// IPTC tag. LZW raises LzwException
// while the library's LZW switch is off.
class TiffFrameEncoder final : public IFrameEncoderImpl {
 public:
  using IFrameEncoderImpl::IFrameEncoderImpl;

  // None, PackBits, JPEG, Deflate or LZW; others raise CompressionTypeException.
  void SetCompression(std::int32_t compression);
  std::int32_t GetCompression() const { return compression_; }
  // Limited to 0..100; used with JPEG compression.
  void SetQuality(std::int32_t quality);
  std::int32_t GetQuality() const { return quality_; }
  // A copy of the EXIF data to write (an empty storage writes nothing).
  void SetExifData(const ExifDataStorage& exif) { exif_ = exif; }
  // A copy of the IPTC record to write into the IPTC tag (an empty one writes nothing).
  void SetIptcData(const IptcDataStorage& iptc) { iptc_ = iptc; }

  PixelFormat GetAppropriatePixelFormat(PixelFormat format) const override;

 protected:
  void EncodeFrameInternal(const BitmapData& bitmap) override;

 private:
  std::int32_t compression_ = FrameCompressionNone;
  std::int32_t quality_ = 75;
  ExifDataStorage exif_;
  IptcDataStorage iptc_;
};

}  // namespace Pixova
