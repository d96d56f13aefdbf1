#pragma once

#include <cstdint>

#include "thumbnails/ImageSize.h"

namespace Pixova {
class IProgressHost;
}  // namespace Pixova

namespace thumbnails {

class SharedDecode;

enum FitMode : std::int32_t {
  FitModeOff = 0,
  FitModeFit = 1,
  FitModeWidth = 2,
  FitModeHeight = 3,
  FitModeIcon = 4,
  FitModeActualSize = 5,
};

// 0x00BBGGRR.
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;

// What a thumbnail of a file is to be, and what the work may use.
struct ThumbnailRequest {
  std::int32_t fitMode = FitModeOff;
  ImageSize box;
  std::uint32_t background = kWhite;  // under transparent parts and beside icons
  std::int32_t angle = 0;             // the visitor's turn: 0, 90, 180 or 270
  // Whether an embedded EXIF thumbnail may be enlarged up to twice its size.
  bool enlargeExifThumbnail = false;
  // Whether the result keeps the file's EXIF data (an upload thumbnail copies it in).
  bool keepExif = false;
  std::int32_t jpegQuality = 70;  // of an upload thumbnail
  // Progress and abort; may be null.
  Pixova::IProgressHost* host = nullptr;
  // The decoded picture every upload thumbnail of the file is made from; may be null.
  SharedDecode* shared = nullptr;
};

}  // namespace thumbnails
