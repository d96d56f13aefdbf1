/*
 * Writes one frame as a BMP file: the frame is first converted to a format BMP can hold, then the
 * 14-byte file header, a 40- or 56-byte info header, any bit masks and the palette are written,
 * then the pixel rows from the bottom row up. Run-length coding applies only to 4- and 8-bit
 * indexed frames; `EncodeRleRow` codes one row at a time into a buffer, because the header needs
 * the final data size before any pixel is written.
 */
#include "pixova/metadata/bmp/BitmapFrameEncoder.h"

#include <algorithm>
#include <cmath>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/bmp/BitmapHeader.h"

namespace Pixova {
namespace {

using namespace BitmapHeader;

// A run or literal holds at most 255 pixels.
constexpr std::uint32_t kMaxRun = 255;

// The dpi is clamped to 0..50000 before scaling, so negative or huge resolutions give a bounded
// value and not an out-of-range result from `lround`.
std::int32_t PixelsPerMetre(double dpi) {
  return static_cast<std::int32_t>(std::lround(std::clamp(dpi, 0.0, 50000.0) * kInchesPerMetre));
}

// For 4 bits, an even x takes the high nibble: x = 3 reads the low nibble of row[1]. Any other
// `bits` value is treated as 4.
std::uint32_t PixelAt(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
  return bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
}

bool IsNative(PixelFormat format) {
  switch (format) {
    case Format1bppIndexed:
    case Format4bppIndexed:
    case Format8bppIndexed:
    case Format16bppRgb555:
    case Format16bppRgb565:
    case Format16bppArgb1555:
    case Format24bppRgb:
    case Format32bppRgb:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Grayscale without alpha becomes 8-bit indexed. 32-bit ARGB and PARGB become 32-bit RGB, so alpha
// is dropped. Every other format that BMP cannot hold directly falls back to 24-bit RGB.
PixelFormat BitmapFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  if (IsNative(format)) return format;
  if (IsGrayscalePixelFormat(format) && !IsAlphaPixelFormat(format)) return Format8bppIndexed;
  if (format == Format32bppArgb || format == Format32bppPArgb) return Format32bppRgb;
  return Format24bppRgb;
}

// Worked row at 8 bits, [5,5,5,1,2,3,4,4]: the run (3,5), then the literal (0,3,1,2,3) plus one
// pad byte, then the run (2,4), then the end-of-line (0,0).
void BitmapFrameEncoder::EncodeRleRow(const std::uint8_t* row, std::uint32_t width,
                                      std::uint32_t bits, std::vector<std::uint8_t>& out) {
  std::uint32_t x = 0;
  while (x < width) {
    // A run of equal pixels is worth coding from two on.
    std::uint32_t run = 1;
    const std::uint32_t value = PixelAt(row, x, bits);
    while (x + run < width && run < kMaxRun && PixelAt(row, x + run, bits) == value) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(run));
      // In RLE4 a run byte holds two nibbles that alternate, so both nibbles get the same index to
      // repeat one colour.
      out.push_back(static_cast<std::uint8_t>(bits == 8 ? value : value << 4 | value));
      x += run;
      continue;
    }
    // A literal runs up to the next pair of equal pixels.
    std::uint32_t length = 1;
    // The literal stops before a pixel that starts an equal pair, so that pair can begin the next
    // run. It also stops at 255 pixels or at the end of the row.
    while (x + length < width && length < kMaxRun &&
           !(x + length + 1 < width &&
             PixelAt(row, x + length, bits) == PixelAt(row, x + length + 1, bits))) {
      ++length;
    }
    // After a 0 byte, the counts 0, 1 and 2 are the end-of-line, end-of-bitmap and delta escapes,
    // so literals of one or two pixels cannot be coded as literals.
    if (length < 3) {
      // Literals need three pixels at least; shorter ones go as runs of one.
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t v = PixelAt(row, x + i, bits);
        out.push_back(1);
        // Only the high nibble of a one-pixel RLE4 run is drawn, so the low nibble is left 0.
        out.push_back(static_cast<std::uint8_t>(bits == 8 ? v : v << 4));
      }
      x += length;
      continue;
    }
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(length));
    std::size_t bytes = 0;
    if (bits == 8) {
      out.insert(out.end(), row + x, row + x + length);
      bytes = length;
    } else {
      for (std::uint32_t i = 0; i < length; i += 2) {
        const std::uint32_t high = PixelAt(row, x + i, 4);
        const std::uint32_t low = i + 1 < length ? PixelAt(row, x + i + 1, 4) : 0;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
        ++bytes;
      }
    }
    // Literal data must end on a 16-bit boundary, so an odd byte count gets one zero byte.
    if (bytes % 2) out.push_back(0);
    x += length;
  }
  out.push_back(0);
  out.push_back(0);
}

void BitmapFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  frame_written_ = true;
  std::unique_ptr<BitmapData> converted;
  const BitmapData& source =
      ConvertTo(bitmap, GetAppropriatePixelFormat(bitmap.GetPixelFormat()), converted);
  const PixelFormat format = source.GetPixelFormat();
  const std::uint32_t bits = GetPixelFormatSize(format);
  const std::uint32_t width = source.GetWidth();
  const std::uint32_t height = source.GetHeight();
  // BMP stores width and height as signed 32-bit values, and a positive height marks the bottom-up
  // row order used below.
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) Raise(ArgumentOutOfRangeException(u"bitmap"));

  const bool indexed = IsIndexedPixelFormat(format);
  const ColorMap* map = source.GetColorMap();
  if (indexed && (!map || map->GetEntriesCount() == 0)) Raise(PaletteException());
  // The palette is cut to 2^bits entries; a larger colour map cannot be indexed at this depth.
  const std::uint32_t colors = indexed ? std::min(map->GetEntriesCount(), 1u << bits) : 0;
  const bool rle = rle_ && (bits == 4 || bits == 8);
  std::uint32_t compression = rle ? (bits == 8 ? kRle8 : kRle4) : kRgb;
  std::uint32_t headerSize = kInfoHeader;
  std::vector<std::uint32_t> masks;
  // 5-6-5 needs explicit masks. 1-5-5-5 needs a fourth (alpha) mask, which only the 56-byte header
  // has room for. Plain 5-5-5 uses no masks.
  if (format == Format16bppRgb565) {
    compression = kBitFields;
    masks = {0xF800, 0x07E0, 0x001F};
  } else if (format == Format16bppArgb1555) {
    compression = kBitFields;
    headerSize = kV3Header;
    masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
  }

  const std::uint32_t fileRowBytes = CalculateStride(width, bits, 4);
  std::vector<std::uint8_t> rleData;
  if (rle) {
    // Rows are coded from `height - 1` down to 0, so the file holds them bottom-up. The stream
    // then ends with the end-of-bitmap code (0,1).
    for (std::uint32_t y = height; y-- > 0;) {
      EncodeRleRow(source.GetScanlineRef(y), width, bits, rleData);
      Events().UpdateEvents(0);
    }
    rleData.push_back(0);
    rleData.push_back(1);
  }
  // Masks after a 40-byte header are extra; a larger header holds them.
  const std::uint64_t masksAfterHeader = headerSize == kInfoHeader ? masks.size() * 4 : 0;
  const std::uint64_t pixelOffset =
      kFileHeader + std::uint64_t{headerSize} + masksAfterHeader + std::uint64_t{colors} * 4;
  const std::uint64_t imageSize = rle ? rleData.size() : std::uint64_t{fileRowBytes} * height;
  const std::uint64_t fileSize = pixelOffset + imageSize;
  // The file header stores the file size in 32 bits, so a larger file is refused before anything
  // is written.
  if (fileSize > 0xFFFFFFFFu) Raise(ArgumentOutOfRangeException(u"bitmap"));

  Writer& writer = GetWriter();
  writer.WriteBytes("BM", 2);
  writer.WriteUInt32Le(static_cast<std::uint32_t>(fileSize));
  writer.WriteUInt32Le(0);
  writer.WriteUInt32Le(static_cast<std::uint32_t>(pixelOffset));
  writer.WriteUInt32Le(headerSize);
  writer.WriteUInt32Le(width);
  writer.WriteUInt32Le(height);
  writer.WriteUInt16Le(1);
  writer.WriteUInt16Le(static_cast<std::uint16_t>(bits));
  writer.WriteUInt32Le(compression);
  writer.WriteUInt32Le(static_cast<std::uint32_t>(imageSize));
  writer.WriteUInt32Le(
      static_cast<std::uint32_t>(PixelsPerMetre(source.GetHorizontalResolution())));
  writer.WriteUInt32Le(static_cast<std::uint32_t>(PixelsPerMetre(source.GetVerticalResolution())));
  writer.WriteUInt32Le(colors);
  writer.WriteUInt32Le(0);
  for (std::uint32_t mask : masks) writer.WriteUInt32Le(mask);
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::uint32_t argb = map->GetEntryArgb(i);
    // Only the blue, green and red bytes are kept; the fourth byte of each palette entry is
    // written as 0.
    writer.WriteUInt32Le(argb & 0x00FFFFFFu);
  }
  if (rle) {
    writer.WriteBytes(rleData.data(), rleData.size());
    Events().UpdateEvents(height);
    return;
  }
  // These are the bytes of pixel data in a row. For example, 3 pixels at 4 bits take (12 + 7) / 8
  // = 2 bytes. The rest of the `fileRowBytes` stride stays zero, because `row` starts zeroed and
  // only `dataBytes` are copied into it.
  const std::size_t dataBytes = (std::size_t{width} * bits + 7) / 8;
  std::vector<std::uint8_t> row(fileRowBytes, 0);
  for (std::uint32_t y = height; y-- > 0;) {
    std::copy_n(source.GetScanlineRef(y), dataBytes, row.begin());
    // The fourth byte of 32-bit pixels is reserved; readers take anything else for alpha.
    if (bits == 32) {
      for (std::size_t x = 3; x < dataBytes; x += 4) row[x] = 0;
    }
    writer.WriteBytes(row.data(), row.size());
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
