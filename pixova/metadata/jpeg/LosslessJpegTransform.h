#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "platform/com/Stream.h"

struct jpeg_decompress_struct;

namespace Pixova {

// Turns, flips or crops a JPEG file on its DCT coefficients, without decoding it to pixels,
// and writes EXIF, IPTC and the colour profile of the source once; other markers are
// dropped. Opened once, applied any number of times.
class LosslessJpegTransform final {
 public:
  enum Mode : std::int32_t { kModeNone = 0, kModeCrop = 1, kModeFlipRotate = 2, kModeReplace = 4 };

  // The same codes as FlipAndRotateTransform: 0 none, 1 rotate 90, 2 rotate 180,
  // 3 rotate 270, 4 flip horizontally, 5 transpose, 6 flip vertically, 7 transverse.
  struct Rectangle {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
  };

  // Reads the source and parses its EXIF, IPTC and colour profile.
  void Open(com::IStream* piSrcJpeg);
  void SetMode(std::int32_t mode);
  void SetFlipRotate(std::int32_t transform);
  // Corners, inclusive; moved to the sampling grid when applied.
  void SetCropRectangle(const Rectangle& rectangle) { crop_ = rectangle; }
  void ApplyTransform(com::IStream* piDestJpeg);

  std::int32_t GetMode() const { return mode_; }
  std::int32_t GetFlipRotate() const { return flip_rotate_; }
  const ExifDataStorage& GetExif() const { return exif_; }
  const IptcDataStorage& GetIptc() const { return iptc_; }
  const std::vector<std::uint8_t>& GetColorProfile() const { return profile_; }

 private:
  void ParseMarkers(jpeg_decompress_struct& info);

  std::vector<std::uint8_t> source_;
  bool opened_ = false;
  std::int32_t mode_ = kModeNone;
  std::int32_t flip_rotate_ = 0;
  Rectangle crop_;
  ExifDataStorage exif_;
  IptcDataStorage iptc_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
