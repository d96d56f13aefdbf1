#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/FileFormat.h"

namespace Pixova {
namespace {

// Reads up to `count` bytes at the current position and seeks back by what was read.
std::size_t Peek(com::IStream* stream, std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  if (!com::Succeeded(stream->Read(buffer, count, &done))) done = 0;
  if (done > 0) stream->Seek(-static_cast<std::int64_t>(done), com::SeekOrigin::Current, nullptr);
  return done;
}

bool StartsWith(com::IStream* stream, std::initializer_list<std::uint8_t> signature) {
  std::array<std::uint8_t, 16> buffer{};
  const std::size_t size = signature.size();
  if (Peek(stream, buffer.data(), size) != size) return false;
  return std::equal(signature.begin(), signature.end(), buffer.begin());
}

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint16_t BmpType(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b)
                                                                       << 8);
}

// A 14-byte file header of type `type` followed by an info header of a known size.
bool IsBitmapHeader(const std::uint8_t* header, std::size_t size) {
  if (size < 18) return false;
  const std::uint16_t type = Le16(header);
  if (type != BmpType('B', 'M') && type != BmpType('C', 'I') && type != BmpType('C', 'P') &&
      type != BmpType('I', 'C')) {
    return false;
  }
  const std::uint32_t infoSize = Le16(header + 14) | std::uint32_t{Le16(header + 16)} << 16;
  for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (infoSize == known) return true;
  }
  return false;
}

// "BM" alone, as it always was; the rarer OS/2 types ("CI", "CP", "IC", and a "BA" array
// of bitmaps) also need a believable header, as two letters alone match much text.
bool IsBmp(com::IStream* stream) {
  std::uint8_t header[14 + 18];
  const std::size_t got = Peek(stream, header, sizeof header);
  if (got < 2) return false;
  const std::uint16_t type = Le16(header);
  if (type == BmpType('B', 'M')) return true;
  if (type == BmpType('B', 'A')) return got >= 14 && IsBitmapHeader(header + 14, got - 14);
  return IsBitmapHeader(header, got);
}

bool IsPcx(com::IStream* stream) {
  std::uint8_t b[3];
  return Peek(stream, b, 3) == 3 && b[0] == 0x0A && b[2] == 0x01;
}

bool IsTiff(com::IStream* stream) {
  return StartsWith(stream, {'I', 'I'}) || StartsWith(stream, {'M', 'M'});
}

// A WBMP has no signature: a type-0 header whose dimensions account for the whole size.
bool IsWbmp(com::IStream* stream) {
  std::uint8_t header[2 + 10 + 10];
  const std::size_t got = Peek(stream, header, sizeof header);
  if (got < 2) return false;
  std::size_t used = 2;
  const auto readNumber = [&]() -> std::int64_t {
    std::int64_t value = 0;
    for (int i = 0; i < 10; ++i) {
      if (used >= got) return -1;
      const std::uint8_t byte = header[used++];
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return value;
    }
    return -1;
  };
  const std::int64_t width = readNumber();
  const std::int64_t height = readNumber();
  if ((header[0] != 0 || header[1] != 0) && width <= 0 && height <= 0) return false;
  if (width < 0 || height < 0) return false;
  com::StreamStat stat;
  if (!com::Succeeded(stream->Stat(&stat, com::STATFLAG_NONAME))) return false;
  std::uint64_t position = 0;
  stream->Seek(0, com::SeekOrigin::Current, &position);
  const std::uint64_t size = stat.size >= position ? stat.size - position : 0;
  // Guard the product against overflow: 2^60 pixels never fit a real file.
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (w > (1ull << 40) || h > (1ull << 20)) return false;
  return used + h * ((w + 7) / 8) == size;
}

bool Test(com::IStream* stream, FileFormat format) {
  switch (format) {
    case FileFormatJpeg:
      return StartsWith(stream, {0xFF, 0xD8, 0xFF});
    case FileFormatBmp:
      return IsBmp(stream);
    case FileFormatPng:
      return StartsWith(stream, {0x89, 'P', 'N', 'G'});
    case FileFormatTiff:
      return IsTiff(stream);
    case FileFormatPcx:
      return IsPcx(stream);
    case FileFormatWbmp:
      return IsWbmp(stream);
    case FileFormatGif:
      return StartsWith(stream, {'G', 'I', 'F'});
    case FileFormatPsd:
      return StartsWith(stream, {0x38, 0x42, 0x50, 0x53});
    case FileFormatJpeg2000:
      return StartsWith(stream,
                        {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A});
    case FileFormatAvi:
      return StartsWith(stream, {0x52, 0x49, 0x46, 0x46});
    default:
      return false;
  }
}

}  // namespace

FileFormat FileFormatFromExtension(std::u16string_view name) {
  const auto dot = name.rfind(u'.');
  const std::u16string_view ext = dot == std::u16string_view::npos ? u"" : name.substr(dot + 1);
  if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe") return FileFormatJpeg;
  if (ext == u"bmp" || ext == u"dib") return FileFormatBmp;
  if (ext == u"png") return FileFormatPng;
  if (ext == u"tiff" || ext == u"tif") return FileFormatTiff;
  if (ext == u"pcx") return FileFormatPcx;
  if (ext == u"wbmp") return FileFormatWbmp;
  if (ext == u"gif") return FileFormatGif;
  if (ext == u"psd") return FileFormatPsd;
  if (ext == u"jp2") return FileFormatJpeg2000;
  if (ext == u"avi") return FileFormatAvi;
  return FileFormatUnknown;
}

std::string_view FileFormatName(FileFormat format) {
  switch (format) {
    case FileFormatJpeg:
      return "JPEG";
    case FileFormatBmp:
      return "BMP";
    case FileFormatPng:
      return "PNG";
    case FileFormatTiff:
      return "TIFF";
    case FileFormatPcx:
      return "PCX";
    case FileFormatWbmp:
      return "WBMP";
    case FileFormatGif:
      return "GIF";
    case FileFormatPsd:
      return "PSD";
    case FileFormatJpeg2000:
      return "JPEG2000";
    case FileFormatAvi:
      return "AVI";
    default:
      return "Unknown";
  }
}

FileFormat RecognizeMediaFormat(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  FileFormat tried = FileFormatUnknown;
  com::StreamStat stat;
  if (com::Succeeded(stream->Stat(&stat, com::STATFLAG_DEFAULT)) && !stat.name.empty()) {
    tried = FileFormatFromExtension(stat.name);
    if (tried != FileFormatUnknown && Test(stream, tried)) return tried;
  }
  for (FileFormat format :
       {FileFormatJpeg, FileFormatBmp, FileFormatPng, FileFormatTiff, FileFormatPcx, FileFormatWbmp,
        FileFormatGif, FileFormatPsd, FileFormatJpeg2000, FileFormatAvi}) {
    if (format != tried && Test(stream, format)) return format;
  }
  return FileFormatUnknown;
}

}  // namespace Pixova
