#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "platform/com/Stream.h"

struct jpeg_decompress_struct;

namespace Pixova {

class BitmapData;
class JpegCoefficientTransform;

// Turns, flips or crops a JPEG file on its DCT coefficients, without decoding it to pixels,
// or replaces a region of it with a bitmap while the rest stays bit for bit; writes EXIF,
// IPTC and the colour profile of the source once; other markers are dropped. Opened once,
// applied any number of times.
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
  // The bitmap written over the picture in the replace mode, in the format the source
  // decodes to, and where its top-left corner goes. The corner is moved up and left to the
  // sampling grid, and the bitmap covers whole grid cells there; it must lie inside the
  // picture.
  void SetReplacementBitmap(std::shared_ptr<const BitmapData> bitmap) {
    replacement_ = std::move(bitmap);
  }
  void SetReplacementOffset(std::int64_t x, std::int64_t y) {
    replacement_x_ = x;
    replacement_y_ = y;
  }
  void ApplyTransform(com::IStream* piDestJpeg);
  // The EXIF block written in place of the source's (one that describes the turned picture).
  void SetExif(ExifDataStorage exif) { exif_ = std::move(exif); }

  std::int32_t GetMode() const { return mode_; }
  std::int32_t GetFlipRotate() const { return flip_rotate_; }
  const ExifDataStorage& GetExif() const { return exif_; }
  const IptcDataStorage& GetIptc() const { return iptc_; }
  const std::vector<std::uint8_t>& GetColorProfile() const { return profile_; }

 private:
  void ParseMarkers(jpeg_decompress_struct& info);
  std::unique_ptr<JpegCoefficientTransform> MakeCrop(jpeg_decompress_struct& source) const;
  // Checks the replacement against the source header; returns the aligned corner.
  std::pair<std::uint32_t, std::uint32_t> PlaceReplacement(
      const jpeg_decompress_struct& source) const;

  std::vector<std::uint8_t> source_;
  bool opened_ = false;
  std::int32_t mode_ = kModeNone;
  std::int32_t flip_rotate_ = 0;
  Rectangle crop_;
  std::shared_ptr<const BitmapData> replacement_;
  std::int64_t replacement_x_ = 0;
  std::int64_t replacement_y_ = 0;
  ExifDataStorage exif_;
  IptcDataStorage iptc_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace Pixova
