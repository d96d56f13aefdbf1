/*
 * Decodes PCX images. ReadHeader checks the 128-byte header and derives size, pixel format,
 * resolution and palette. DecodeFrameInternal then decodes the run-length data after the header,
 * row by row. DecodeBytes keeps its run state in members, so a run may cross from one row into the
 * next, and AssembleRow merges each row's planes into one scanline of the chosen format. Decoding
 * relies on the fields ReadHeader sets, so ReadHeader must run first.
 */
#include "pixova/metadata/pcx/PcxFrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <source_location>

#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::uint8_t kPaletteMarker = 12;
// One marker byte followed by 256 RGB triples: 769 bytes.
constexpr std::uint32_t kTrailingPaletteSize = 1 + 256 * 3;

std::uint32_t Le16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

// The default argument captures the caller's file and line, so the location points at the raise
// site.
Location At(std::u16string_view method,
            std::source_location here = std::source_location::current()) {
  return Location(method, com::Utf8ToUtf16(here.file_name()),
                  static_cast<std::int32_t>(here.line()));
}

}  // namespace

void PcxFrameDecoder::ReadHeader() {
  Reader& reader = GetReader();
  reader.Seek(0);
  std::uint8_t header[kHeaderSize];
  if (reader.ReadAvailable(header, sizeof header) != sizeof header) {
    Raise(MediaCorruptedException(At(u"Pixova::PcxFrameDecoder::Attach")));
  }
  bits_ = header[3];
  planes_ = header[65];
  if (header[0] != kManufacturer || header[2] != kRunLengthEncoding || planes_ < 1 || planes_ > 4 ||
      bits_ < 1 || bits_ > 8) {
    Raise(MediaCorruptedException(At(u"Pixova::PcxFrameDecoder::Attach")));
  }
  const std::uint32_t xMin = Le16(header + 4), yMin = Le16(header + 6);
  const std::uint32_t xMax = Le16(header + 8), yMax = Le16(header + 10);
  if (xMax < xMin || yMax < yMin) Raise(MediaCorruptedException());
  // The header bounds are inclusive: xMin 0 and xMax 639 give a width of 640.
  width_ = xMax - xMin + 1;
  height_ = yMax - yMin + 1;
  CheckFrameSize(width_, height_);
  bytes_per_line_ = Le16(header + 66);
  // A row must hold the width; rows far longer than it only waste memory.
  const std::uint32_t needed = (width_ * bits_ + 7) / 8;
  if (bytes_per_line_ < needed || bytes_per_line_ > needed + 64) Raise(MediaCorruptedException());
  pixel_format_ = GetPcxPixelFormat();
  const std::uint32_t hdpi = Le16(header + 12), vdpi = Le16(header + 14);
  // A zero resolution field falls back to 72 dpi.
  horizontal_resolution_ = hdpi ? hdpi : 72.0;
  vertical_resolution_ = vdpi ? vdpi : 72.0;
  ReadPalette(header);
}

// 2- and 4-bit single-plane data are widened to 4bpp. Two to four planes of 1 bit form an index
// stored in 8bpp. Three planes of 8 bits give 24-bit RGB. Anything else, such as four planes of 8
// bits, is unsupported.
PixelFormat PcxFrameDecoder::GetPcxPixelFormat() const {
  if (planes_ == 1) {
    if (bits_ == 1) return Format1bppIndexed;
    if (bits_ == 2 || bits_ == 4) return Format4bppIndexed;
    if (bits_ == 8) return Format8bppIndexed;
  } else if (bits_ == 1) {
    return Format8bppIndexed;
  } else if (bits_ == 8 && planes_ == 3) {
    return Format24bppRgb;
  }
  Raise(UnsupportedPixelFormatException());
}

void PcxFrameDecoder::ReadPalette(const std::uint8_t* header) {
  frame_palette_.reset();
  if (pixel_format_ == Format24bppRgb) return;
  Reader& reader = GetReader();
  if (planes_ == 1 && bits_ == 8) {
    // 256 entries after a marker byte at the end of the file.
    if (reader.GetSize() < kHeaderSize + kTrailingPaletteSize) Raise(MediaCorruptedException());
    reader.Seek(static_cast<std::int64_t>(reader.GetSize() - kTrailingPaletteSize));
    if (reader.ReadByte() != kPaletteMarker) Raise(MediaCorruptedException());
    std::uint8_t rgb[256 * 3];
    reader.ReadBytes(rgb, sizeof rgb);
    auto palette = std::make_unique<ColorMap>(256, Format32bppArgb);
    for (std::uint32_t i = 0; i < 256; ++i) {
      palette->SetEntryArgb(i, 0xFF000000u | std::uint32_t{rgb[i * 3]} << 16 |
                                   std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2]);
    }
    frame_palette_ = std::move(palette);
    return;
  }
  // All other indexed layouts read 16 entries from the header's 48 palette bytes at offset 16.
  const std::uint32_t count = planes_ == 1 && bits_ == 1 ? 2 : 16;
  const std::uint8_t* rgb = header + 16;
  auto palette = std::make_unique<ColorMap>(count, Format32bppArgb);
  for (std::uint32_t i = 0; i < count; ++i) {
    palette->SetEntryArgb(i, 0xFF000000u | std::uint32_t{rgb[i * 3]} << 16 |
                                 std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2]);
  }
  // Monochrome files often leave the header palette empty; they mean black and white.
  if (count == 2 && palette->GetEntryArgb(0) == palette->GetEntryArgb(1)) {
    palette->SetEntryArgb(0, 0xFF000000u);
    palette->SetEntryArgb(1, 0xFFFFFFFFu);
  }
  frame_palette_ = std::move(palette);
}

void PcxFrameDecoder::DecodeBytes(std::uint8_t* out, std::size_t count) {
  Reader& reader = GetReader();
  std::size_t done = 0;
  while (done < count) {
    if (run_left_ > 0) {
      const std::size_t n = std::min<std::size_t>(run_left_, count - done);
      std::memset(out + done, run_value_, n);
      done += n;
      run_left_ -= static_cast<std::uint32_t>(n);
      continue;
    }
    const std::uint8_t byte = reader.ReadByte();
    // A byte with the two top bits set starts a run: its low six bits give the count, and the next
    // byte gives the value. For example, 0xC5 0x20 yields five bytes of 0x20.
    if ((byte & 0xC0) != 0xC0) {
      // Runs are counted when they start, literals as they come.
      out[done++] = byte;
      --bytes_left_;
      continue;
    }
    const std::uint32_t run = byte & 0x3F;
    run_value_ = reader.ReadByte();
    // A run past the image is damage like any other: the file is not what it claims.
    if (run > bytes_left_) Raise(MediaCorruptedException());
    bytes_left_ -= run;
    // Whatever does not fit in this call is left in run_left_ and is written at the start of the
    // next row.
    run_left_ = run;
  }
}

void PcxFrameDecoder::AssembleRow(const std::uint8_t* planes, std::uint8_t* out) const {
  const std::uint32_t w = width_;
  if (planes_ == 1) {
    if (bits_ != 2) {
      std::memcpy(out, planes, (std::size_t{w} * bits_ + 7) / 8);
      return;
    }
    // Each 2-bit pixel becomes a 4-bit nibble, high nibble first. For example, pixel 5 is bits 5–4
    // of plane byte 1 and goes to the low nibble of output byte 2.
    std::memset(out, 0, (std::size_t{w} + 1) / 2);
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t value = (planes[x / 4] >> (6 - 2 * (x % 4))) & 3u;
      out[x / 2] |= static_cast<std::uint8_t>(value << (x % 2 ? 0 : 4));
    }
    return;
  }
  if (bits_ == 8) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The three planes hold red, green and blue, each bytes_per_line_ long; the scanline stores
      // them as blue, green, red.
      out[x * 3] = planes[2 * bytes_per_line_ + x];
      out[x * 3 + 1] = planes[bytes_per_line_ + x];
      out[x * 3 + 2] = planes[x];
    }
    return;
  }
  for (std::uint32_t x = 0; x < w; ++x) {
    std::uint8_t index = 0;
    for (std::uint32_t k = 0; k < planes_; ++k) {
      // Plane k supplies bit k of the index, so plane bits 1, 0, 1, 1 give index 13.
      const std::uint8_t bit = (planes[k * bytes_per_line_ + x / 8] >> (7 - x % 8)) & 1;
      index = static_cast<std::uint8_t>(index | bit << k);
    }
    out[x] = index;
  }
}

void PcxFrameDecoder::DecodeFrameInternal() {
  GetReader().Seek(kHeaderSize);
  CreateBitmapData();
  if (!IsThumbnailMode()) {
    GetTargetBitmap()->SetHorizontalResolution(horizontal_resolution_);
    GetTargetBitmap()->SetVerticalResolution(vertical_resolution_);
  }
  const std::size_t lineBytes = std::size_t{bytes_per_line_} * planes_;
  // Run state is reset, so a repeated decode does not inherit a run from the previous one.
  // bytes_left_ caps the runs at the size the header declares.
  run_left_ = 0;
  bytes_left_ = std::uint64_t{lineBytes} * height_;
  std::vector<std::uint8_t> planes(lineBytes);
  // Scanlines are padded to a 4-byte stride for the pixel format.
  std::vector<std::uint8_t> row(CalculateStrideForFormat(width_, pixel_format_, 4));
  for (std::uint32_t y = 0; y < height_; ++y) {
    DecodeBytes(planes.data(), lineBytes);
    AssembleRow(planes.data(), row.data());
    SetScanline(y, row.data());
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
