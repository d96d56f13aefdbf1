/*
 * Writes two zero header bytes, then width and height as multi-byte integers, then the rows of a
 * 1-bit indexed copy. Bits are remapped so that whatever palette the conversion produced comes out
 * as 0 black and 1 white.
 */
#include "pixova/metadata/wbmp/WbmpFrameEncoder.h"

#include <algorithm>

namespace Pixova {
namespace {

// Whether a palette entry is nearer white than black (ITU-R 601 luma).
bool IsLight(std::uint32_t argb) {
  const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // White gives 255000 and counts as light; a gray of 128 gives exactly 128000 and also counts as
  // light.
  return 299 * r + 587 * g + 114 * b >= 128 * 1000;
}

}  // namespace

std::vector<std::uint8_t> WbmpFrameEncoder::MultiByteInteger(std::uint32_t value) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value & 0x7F)};
  for (value >>= 7; value != 0; value >>= 7) {
    // For 300, the low byte 0x2C stays last and 2 goes in front as 0x82, giving 0x82 0x2C; 0 gives
    // the single byte 0x00.
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  }
  return bytes;
}

void WbmpFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  frame_written_ = true;
  std::unique_ptr<BitmapData> converted;
  const BitmapData& source = ConvertTo(bitmap, Format1bppIndexed, converted);
  // Each palette entry becomes the nearer of black and white: a bit's new value by its
  // old one.
  const ColorMap* map = source.GetColorMap();
  const bool zeroLight = map && map->GetEntriesCount() > 0 && IsLight(map->GetEntryArgb(0));
  const bool oneLight = !map || map->GetEntriesCount() < 2 || IsLight(map->GetEntryArgb(1));
  Writer& writer = GetWriter();
  writer.WriteByte(0);
  writer.WriteByte(0);
  for (std::uint32_t value : {source.GetWidth(), source.GetHeight()}) {
    const std::vector<std::uint8_t> bytes = MultiByteInteger(value);
    writer.WriteBytes(bytes.data(), bytes.size());
  }
  const std::size_t rowBytes = (std::size_t{source.GetWidth()} + 7) / 8;
  const unsigned tailBits = source.GetWidth() % 8;
  const auto tailMask = static_cast<std::uint8_t>(tailBits == 0 ? 0xFF : 0xFF << (8 - tailBits));
  std::vector<std::uint8_t> row(rowBytes);
  for (std::uint32_t y = 0; y < source.GetHeight(); ++y) {
    std::copy_n(source.GetScanlineRef(y), rowBytes, row.begin());
    for (std::uint8_t& bits : row) {
      // If both entries are light the row becomes all white; if neither is, all black; if only
      // entry 0 is light, the row is inverted; if only entry 1 is light, it is kept.
      bits = static_cast<std::uint8_t>((zeroLight ? ~bits : 0) | (oneLight ? bits : 0));
    }
    // Clears the padding bits that inversion may have set: for width 10 the last byte is masked
    // with 0xC0.
    row.back() &= tailMask;
    writer.WriteBytes(row.data(), row.size());
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
