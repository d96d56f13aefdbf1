/*
 * Parses the type-0 WBMP header and records where the pixel rows start. Decoding seeks back there
 * and copies each row unchanged into a 1-bit indexed bitmap whose palette maps 0 to black and 1 to
 * white.
 */
#include "pixova/metadata/wbmp/WbmpFrameDecoder.h"

#include <vector>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

void WbmpFrameDecoder::ReadHeader() {
  InitializeWbmp();
}

void WbmpFrameDecoder::InitializeWbmp() {
  Reader& reader = GetReader();
  reader.Seek(0);
  const std::uint8_t type = reader.ReadByte();
  const std::uint8_t fixedHeader = reader.ReadByte();
  // Only type 0 with a zero fixed-header byte is accepted.
  if (type != 0 || fixedHeader != 0) Raise(MediaCorruptedException());
  width_ = ReadMultiByteInteger();
  height_ = ReadMultiByteInteger();
  CheckFrameSize(width_, height_);
  data_offset_ = reader.GetPosition();
  pixel_format_ = Format1bppIndexed;
  auto palette = std::make_unique<ColorMap>(2, Format32bppArgb);
  palette->SetEntryArgb(0, 0xFF000000u);
  palette->SetEntryArgb(1, 0xFFFFFFFFu);
  frame_palette_ = std::move(palette);
}

std::uint32_t WbmpFrameDecoder::ReadMultiByteInteger() {
  Reader& reader = GetReader();
  std::uint64_t value = 0;
  for (;;) {
    const std::uint8_t byte = reader.ReadByte();
    value = value << 7 | (byte & 0x7F);
    // Checked after every byte, so a long run of continuation bytes cannot overflow the
    // accumulator; bytes 0x81 0x00 give 128.
    if (value > 0xFFFFFFFFu) Raise(MediaCorruptedException());
    if (!(byte & 0x80)) return static_cast<std::uint32_t>(value);
  }
}

void WbmpFrameDecoder::DecodeFrameInternal() {
  Reader& reader = GetReader();
  reader.Seek(static_cast<std::int64_t>(data_offset_));
  CreateBitmapData();
  // Rows are whole bytes: width 10 reads 2 bytes a row, 6 padding bits included.
  std::vector<std::uint8_t> row((std::size_t{width_} + 7) / 8);
  for (std::uint32_t y = 0; y < height_; ++y) {
    reader.ReadBytes(row.data(), row.size());
    SetScanline(y, row.data());
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
