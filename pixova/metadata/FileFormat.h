#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/Stream.h"

namespace Pixova {

enum FileFormat : std::int32_t {
  FileFormatUnknown = 0,
  FileFormatJpeg = 1,
  FileFormatBmp = 2,
  FileFormatPng = 3,
  FileFormatTiff = 4,
  FileFormatPcx = 5,
  FileFormatWbmp = 6,
  FileFormatGif = 7,
  FileFormatPsd = 8,
  FileFormatJpeg2000 = 11,
  FileFormatAvi = 12,
  FileFormatWebp = 13,
  FileFormatHeic = 14,
  FileFormatHeif = 15,
  FileFormatAvif = 16,
};

// The short name of a format: "JPEG", "BMP", ... ("Unknown" for anything else).
std::string_view FileFormatName(FileFormat format);

// The format a file name's extension suggests (case as given), or FileFormatUnknown.
FileFormat FileFormatFromExtension(std::u16string_view name);

// Tells the format of the data at the stream's current position from its first bytes,
// trying first the format its file name suggests. The position is unchanged afterwards.
FileFormat RecognizeMediaFormat(com::IStream* stream);

}  // namespace Pixova
