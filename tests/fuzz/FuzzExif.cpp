#include <span>
#include <string>

#include "pixova/metadata/exif/ExifData.h"
#include "pixova/metadata/exif/ExifOrientation.h"
#include "tests/fuzz/FuzzDecode.h"

// One EXIF block (the TIFF structure after "Exif\0\0") parsed, every value read as text, the
// embedded thumbnail (JPEG, or strips read through the TIFF decoder) decoded, the block
// rewritten for its picture turned upright, and written again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  Pixova::SetMaxFramePixels(pixova_fuzz::kFuzzMaxFramePixels);
  Pixova::ExifData exif;
  try {
    exif.Initialize(std::span(data, size));
  } catch (const Pixova::Exception&) {
    return 0;
  }
  std::u16string text;
  for (std::uint32_t ifd = 0; ifd < Pixova::kExifIfdCount; ++ifd) {
    for (const auto& [tag, entry] : exif.GetTable(static_cast<Pixova::ExifIfd>(ifd))) {
      try {
        exif.GetTagString(tag, static_cast<Pixova::ExifIfd>(ifd), &text);
      } catch (const Pixova::Exception&) {
      }
    }
  }
  try {
    exif.DecodeThumbnail();
  } catch (const Pixova::Exception&) {
  }
  try {
    // A quarter turn at least, so that the thumbnail is turned too.
    Pixova::DescribeTurnedPicture(exif, Pixova::UprightFlipRotateCode(exif) | 1);
  } catch (const Pixova::Exception&) {
  }
  try {
    exif.SerializeForJpeg();
  } catch (const Pixova::Exception&) {
  }
  return 0;
}
