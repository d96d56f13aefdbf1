/*
 * Decodes BMP-family files, skipping any bitmap-array headers, into one frame. ReadHeader runs
 * DoDecodeHeader, which leaves the reader just past the 14-byte file header, and then
 * LoadBasicParams, which reads the info header, validates it, picks a pixel format, and loads
 * masks and the colour table through ReadMasks and ReadPalette. DecodeFrameInternal seeks to the
 * pixel data and hands rows out top-down. It reads plain rows by offset and RLE rows in stream
 * order, and DecodeRleRow carries its position between rows in the rle_ fields.
 */
#include "pixova/metadata/bmp/BitmapFrameDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/bmp/BitmapHeader.h"

namespace Pixova {
namespace {

// Packs two characters low byte first, as ReadUInt16Le returns them: Type('B', 'M') is 0x4D42.
constexpr std::uint16_t Type(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b)
                                                                       << 8);
}

using namespace BitmapHeader;

// About 25400 dpi: no device reaches it, and a hostile value stays far from overflow.
constexpr std::int32_t kMaxPixelsPerMetre = 1000000;

bool IsKnownHeaderSize(std::uint32_t size) {
  // Core, OS/2 2.x (16 to 64 bytes, usually 16 or 64), info, V2, V3, V4, V5.
  return size == kCoreHeader || size == 16 || size == 40 || size == 52 || size == 56 ||
         size == 64 || size == 108 || size == 124;
}

double Resolution(std::int32_t pixelsPerMetre) {
  // A density of zero means unset and reads as 72 dpi.
  return pixelsPerMetre == 0 ? 72.0 : pixelsPerMetre / kInchesPerMetre;
}

}  // namespace

// The order matters: LoadBasicParams reads from where DoDecodeHeader stopped and checks against
// the pixel_offset_ it set.
void BitmapFrameDecoder::ReadHeader() {
  DoDecodeHeader();
  LoadBasicParams();
}

void BitmapFrameDecoder::DoDecodeHeader() {
  Reader& reader = GetReader();
  reader.Seek(0);
  std::uint16_t type = reader.ReadUInt16Le();
  // A bitmap array: skip its headers and take the first bitmap.
  while (type == Type('B', 'A')) {
    // Skips the rest of this 14-byte header after its 2-byte type, so the next read is the type
    // that follows.
    reader.Skip(12);
    type = reader.ReadUInt16Le();
  }
  if (type != Type('B', 'M') && type != Type('C', 'I') && type != Type('C', 'P') &&
      type != Type('I', 'C')) {
    Raise(MediaCorruptedException());
  }
  const std::uint32_t fileSize = reader.ReadUInt32Le();
  reader.Skip(4);
  // DecodeFrameInternal uses this value as an absolute stream position.
  pixel_offset_ = reader.ReadUInt32Le();
  // A stated size beyond the data means the file lost its end (smaller sizes are common).
  if (type == Type('B', 'M') && fileSize > reader.GetSize()) Raise(MediaCorruptedException());
  // An offset at or past the end leaves no pixels, and it also keeps the unsigned subtraction for
  // available in LoadBasicParams from wrapping.
  if (pixel_offset_ >= reader.GetSize()) Raise(MediaCorruptedException());
}

void BitmapFrameDecoder::LoadBasicParams() {
  Reader& reader = GetReader();
  const std::uint64_t headerStart = reader.GetPosition();
  header_size_ = reader.ReadUInt32Le();
  if (!IsKnownHeaderSize(header_size_)) Raise(MediaCorruptedException());
  header_end_ = headerStart + header_size_;
  if (header_end_ > reader.GetSize()) Raise(MediaCorruptedException());

  std::int64_t width = 0, height = 0;
  std::uint32_t planes = 0;
  std::int32_t xDensity = 0, yDensity = 0;
  compression_ = kRgb;
  colors_used_ = 0;
  image_size_ = 0;
  if (header_size_ == kCoreHeader) {
    // The core header's size fields are unsigned 16-bit, so a core bitmap is always bottom-up.
    width = reader.ReadUInt16Le();
    height = reader.ReadUInt16Le();
    planes = reader.ReadUInt16Le();
    bits_ = reader.ReadUInt16Le();
  } else {
    // Fields past the end of a short OS/2 2.x header read as 0.
    std::uint8_t fields[36] = {};
    // The size field was already read, hence the minus 4; a 16-byte OS/2 header fills only 12
    // bytes (width, height, planes and bits) and leaves compression and everything after it at 0.
    reader.ReadBytes(fields, std::min<std::size_t>(sizeof fields, header_size_ - 4));
    const auto u32 = [&](int at) {
      return std::uint32_t{fields[at]} | std::uint32_t{fields[at + 1]} << 8 |
             std::uint32_t{fields[at + 2]} << 16 | std::uint32_t{fields[at + 3]} << 24;
    };
    const auto u16 = [&](int at) { return std::uint32_t{fields[at]} | fields[at + 1] << 8; };
    // These are signed 32-bit values widened to 64 bits, so negating a height of INT32_MIN in the
    // next lines cannot overflow.
    width = static_cast<std::int32_t>(u32(0));
    height = static_cast<std::int32_t>(u32(4));
    planes = u16(8);
    bits_ = u16(10);
    compression_ = u32(12);
    image_size_ = u32(16);
    xDensity = static_cast<std::int32_t>(u32(20));
    yDensity = static_cast<std::int32_t>(u32(24));
    colors_used_ = u32(28);
  }
  // A negative height marks top-down rows; zero or negative width, zero height, or any plane count
  // other than 1 is damage.
  if (planes != 1 || width <= 0 || height == 0) Raise(MediaCorruptedException());
  bottom_up_ = height > 0;
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height < 0 ? -height : height);
  CheckFrameSize(width_, height_);
  // Negative densities are refused too, so Resolution only sees values from 0 to 1000000.
  if (xDensity < 0 || yDensity < 0 || xDensity > kMaxPixelsPerMetre ||
      yDensity > kMaxPixelsPerMetre) {
    Raise(MediaCorruptedException());
  }
  horizontal_resolution_ = Resolution(xDensity);
  vertical_resolution_ = Resolution(yDensity);

  switch (bits_) {
    case 1:
      pixel_format_ = Format1bppIndexed;
      break;
    case 4:
      pixel_format_ = Format4bppIndexed;
      break;
    case 8:
      pixel_format_ = Format8bppIndexed;
      break;
    case 16:
      pixel_format_ = Format16bppRgb555;
      break;
    case 24:
      pixel_format_ = Format24bppRgb;
      break;
    case 32:
      pixel_format_ = Format32bppRgb;
      break;
    default:
      Raise(UnsupportedPixelFormatException());
  }
  // RLE8 counts only with 8 bits and RLE4 only with 4; any other pairing fails the compression
  // check below.
  rle_ = (bits_ == 8 && compression_ == kRle8) || (bits_ == 4 && compression_ == kRle4);
  const bool fields = (bits_ == 16 || bits_ == 32) &&
                      (compression_ == kBitFields || compression_ == kAlphaBitFields);
  if (compression_ != kRgb && !rle_ && !fields) Raise(CompressionTypeException());
  // RLE rows are stored bottom-up only.
  if (rle_ && !bottom_up_) Raise(MediaCorruptedException());
  // The stored row size is read once per plain row, and it also bounds the pixels that RLE data
  // may code.
  file_row_bytes_ = CalculateStride(width_, bits_, 4);
  // The pixel data must be able to hold what the header describes.
  const std::uint64_t available = reader.GetSize() - pixel_offset_;
  // An image size of 0 is accepted, since uncompressed files often leave it unset.
  if (image_size_ != 0 && image_size_ > available) Raise(MediaCorruptedException());
  generic_fields_ = false;
  if (fields) ReadMasks();
  // Seeks to the later of the header end and the position after the masks, so the palette read
  // starts past both.
  reader.Seek(static_cast<std::int64_t>(std::max(header_end_, reader.GetPosition())));
  ReadPalette();
}

void BitmapFrameDecoder::ReadMasks() {
  Reader& reader = GetReader();
  // Headers of 52 bytes and more hold the masks; after a 40-byte header they follow it.
  reader.Seek(static_cast<std::int64_t>(header_size_ >= 52 ? header_end_ - header_size_ + 40
                                                           : header_end_));
  const std::uint32_t masks[3] = {reader.ReadUInt32Le(), reader.ReadUInt32Le(),
                                  reader.ReadUInt32Le()};
  const std::uint32_t alphaMask =
      header_size_ >= kV3Header || compression_ == kAlphaBitFields ? reader.ReadUInt32Le() : 0;
  // After a short header the masks extend it, so later seeks to header_end_ land past them.
  if (header_size_ < 52) header_end_ = reader.GetPosition();
  Field* channels[3] = {&red_, &green_, &blue_};
  std::uint32_t seen = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t mask = masks[i];
    if (bits_ == 16 && mask > 0xFFFF) Raise(MediaCorruptedException());
    // Each mask one run of bits, none overlapping another.
    if (mask == 0 || (seen & mask) != 0) Raise(MediaCorruptedException());
    const auto shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    // A single run of bits, once shifted down, is all ones, so adding 1 shares no bit with it:
    // 0x1F & 0x20 is 0, but 0x5 & 0x6 is 4, which raises.
    if (((mask >> shift) & ((mask >> shift) + 1)) != 0) Raise(MediaCorruptedException());
    seen |= mask;
    *channels[i] = Field{mask, shift, mask >> shift};
  }
  // Recognized layouts keep their native format, so their rows are copied unchanged.
  if (bits_ == 16) {
    if (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) {
      // ARGB1555 is used only for a header of exactly kV3Header bytes with a top-bit alpha mask;
      // otherwise the top bit is ignored as in RGB555.
      pixel_format_ = header_size_ == kV3Header && alphaMask == 0x8000 ? Format16bppArgb1555
                                                                       : Format16bppRgb555;
      return;
    }
    if (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F) {
      pixel_format_ = Format16bppRgb565;
      return;
    }
  } else if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
    // The 8-8-8 layout at 32 bits keeps the Format32bppRgb that was chosen earlier.
    return;
  }
  // Any other layout is spread to 8 bits per channel.
  generic_fields_ = true;
  // This output has 4 bytes per pixel, which is why DecodeFrameInternal sizes rows by the larger
  // of the two strides.
  pixel_format_ = Format32bppRgb;
}

void BitmapFrameDecoder::ReadPalette() {
  frame_palette_.reset();
  if (bits_ > 8) return;
  Reader& reader = GetReader();
  // full is 2, 16 or 256 entries for 1, 4 or 8 bits.
  const std::uint32_t full = 1u << bits_;
  // Core headers store 3-byte blue, green, red entries; the others add a fourth byte that is
  // ignored.
  const std::uint32_t entrySize = header_size_ == kCoreHeader ? 3 : 4;
  std::uint32_t count = colors_used_ == 0 ? full : colors_used_;
  // Entries must lie between the header and the pixels.
  const std::uint64_t start = reader.GetPosition();
  const std::uint64_t room = pixel_offset_ > start ? pixel_offset_ - start : 0;
  if (count > full) {
    // An oversized colours-used value raises only when even that many entries would not fit;
    // otherwise it is cut to full.
    if (std::uint64_t{count} * entrySize > room) Raise(MediaCorruptedException());
    count = full;
  }
  if (std::uint64_t{count} * entrySize > room) {
    // Old writers leave out entries they did not use; take what is there.
    count = static_cast<std::uint32_t>(room / entrySize);
    if (count == 0) Raise(MediaCorruptedException());
  }
  auto palette = std::make_unique<ColorMap>(count, Format32bppArgb);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t entry[4] = {};
    reader.ReadBytes(entry, entrySize);
    palette->SetEntryArgb(
        i, 0xFF000000u | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0]);
  }
  frame_palette_ = std::move(palette);
}

void BitmapFrameDecoder::CheckIndexes(const std::uint8_t* row) const {
  if (!frame_palette_) return;
  const std::uint32_t count = frame_palette_->GetEntriesCount();
  // With a full palette every index fits, so the scan is skipped.
  if (count >= (1u << bits_)) return;
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint32_t bit = x * bits_;
    // Pixels are packed from the most significant bit down: at 4 bits, x = 1 gives bit 4 and a
    // shift of 0, so the low nibble.
    const std::uint32_t index = (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
    if (index >= count) Raise(MediaCorruptedException());
  }
}

void BitmapFrameDecoder::DecodeFrameInternal() {
  Reader& reader = GetReader();
  reader.Seek(static_cast<std::int64_t>(pixel_offset_));
  CreateBitmapData();
  // Thumbnails are left without the file's resolution.
  if (!IsThumbnailMode()) {
    GetTargetBitmap()->SetHorizontalResolution(horizontal_resolution_);
    GetTargetBitmap()->SetVerticalResolution(vertical_resolution_);
  }
  // The RLE state is reset on each decode, because DecodeRleRow carries it from row to row.
  rle_rows_to_skip_ = 0;
  rle_next_column_ = 0;
  rle_ended_ = false;
  file_row_.assign(file_row_bytes_, 0);
  const std::size_t rowSize =
      std::max<std::size_t>(file_row_bytes_, CalculateStrideForFormat(width_, pixel_format_, 4));
  if (!rle_) {
    // Rows go out top-down; a bottom-up file is read from its last row back.
    std::vector<std::uint8_t> row(rowSize);
    for (std::uint32_t y = 0; y < height_; ++y) {
      const std::uint64_t fileRow = bottom_up_ ? height_ - 1 - y : y;
      // Each row is sought on its own, so a short read elsewhere cannot shift the rows that
      // follow.
      reader.Seek(static_cast<std::int64_t>(pixel_offset_ + fileRow * file_row_bytes_));
      DoDecodeScanLineUncompessed(row.data());
      CheckIndexes(row.data());
      SetScanline(y, row.data());
      Events().UpdateEvents(1);
    }
    return;
  }
  // Run-length data runs bottom-up and cannot be entered in the middle: the rows are
  // decoded first and then handed out top-down.
  std::vector<std::uint8_t> image(rowSize * height_);
  for (std::uint32_t i = 0; i < height_; ++i) {
    // The first decoded row is the bottom one, so the buffer fills from its end upward.
    std::uint8_t* row = image.data() + rowSize * (height_ - 1 - i);
    if (bits_ == 8) {
      DoDecodeScanLineRle8(row);
    } else {
      DoDecodeScanLineRle4(row);
    }
    CheckIndexes(row);
    Events().UpdateEvents(0);
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    SetScanline(y, image.data() + rowSize * y);
    Events().UpdateEvents(1);
  }
}

void BitmapFrameDecoder::DoDecodeScanLineUncompessed(std::uint8_t* row) {
  // A short read means the file lost its end.
  if (GetReader().ReadAvailable(file_row_.data(), file_row_bytes_) != file_row_bytes_) {
    Raise(MediaCorruptedException());
  }
  if (generic_fields_) {
    ConvertBitFields(file_row_.data(), row);
  } else {
    std::memcpy(row, file_row_.data(), file_row_bytes_);
  }
}

void BitmapFrameDecoder::ConvertBitFields(const std::uint8_t* in, std::uint8_t* out) const {
  const auto scale = [](const Field& field, std::uint32_t pixel) {
    const std::uint32_t value = (pixel & field.mask) >> field.shift;
    // Scales a value to 0 to 255 with rounding: at 5 bits, 31 gives (7905 + 15) / 31 = 255 and 16
    // gives 4095 / 31 = 132; max is never 0, because ReadMasks refuses empty masks.
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + field.max / 2) / field.max);
  };
  for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
    std::uint32_t pixel = 0;
    if (bits_ == 16) {
      pixel = in[x * 2] | in[x * 2 + 1] << 8;
    } else {
      pixel = std::uint32_t{in[x * 4]} | std::uint32_t{in[x * 4 + 1]} << 8 |
              std::uint32_t{in[x * 4 + 2]} << 16 | std::uint32_t{in[x * 4 + 3]} << 24;
    }
    out[0] = scale(blue_, pixel);
    out[1] = scale(green_, pixel);
    out[2] = scale(red_, pixel);
    // Generic output is Format32bppRgb, so the fourth byte is set opaque.
    out[3] = 0xFF;
  }
}

void BitmapFrameDecoder::DoDecodeScanLineRle8(std::uint8_t* row) {
  try {
    // Both wrappers turn an OutOfRangeException from running out of data into damage.
    DecodeRleRow(row, false);
  } catch (const OutOfRangeException&) {
    Raise(MediaCorruptedException());
  }
}

void BitmapFrameDecoder::DoDecodeScanLineRle4(std::uint8_t* row) {
  try {
    DecodeRleRow(row, true);
  } catch (const OutOfRangeException&) {
    Raise(MediaCorruptedException());
  }
}

void BitmapFrameDecoder::DecodeRleRow(std::uint8_t* row, bool fourBits) {
  // Cleared first, so uncoded pixels, skipped rows and the rows after the end marker all read as
  // index 0.
  std::memset(row, 0, file_row_bytes_);
  if (rle_ended_) return;
  if (rle_rows_to_skip_ > 0) {
    --rle_rows_to_skip_;
    return;
  }
  Reader& reader = GetReader();
  // Writers may code the padding of the stored row too; pixels there are dropped. Data
  // beyond the stored row does not fit the picture.
  const std::uint32_t storedWidth = file_row_bytes_ * 8 / bits_;
  const auto put = [&](std::uint32_t x, std::uint8_t value) {
    if (x >= width_) return;
    if (fourBits) {
      // Even columns go to the high nibble and odd columns to the low one.
      row[x / 2] |= static_cast<std::uint8_t>((value & 0x0F) << (x % 2 ? 0 : 4));
    } else {
      row[x] = value;
    }
  };
  // A delta from an earlier row may start this row at a column other than 0.
  std::uint32_t x = rle_next_column_;
  rle_next_column_ = 0;
  for (;;) {
    const std::uint8_t count = reader.ReadByte();
    const std::uint8_t value = reader.ReadByte();
    if (count > 0) {
      // This is an encoded run of count pixels; at 4 bits the value's two nibbles alternate, high
      // first.
      if (x + count > storedWidth) Raise(MediaCorruptedException());
      for (std::uint32_t i = 0; i < count; ++i, ++x) {
        put(x, fourBits ? static_cast<std::uint8_t>(i % 2 ? value & 0x0F : value >> 4) : value);
      }
      continue;
    }
    switch (value) {
      case 0:
        // Escape 0 ends the row, 1 ends the picture, and 2 is a delta.
        return;
      case 1:
        rle_ended_ = true;
        return;
      case 2: {
        const std::uint8_t dx = reader.ReadByte();
        const std::uint8_t dy = reader.ReadByte();
        if (x + dx > storedWidth) Raise(MediaCorruptedException());
        if (dy == 0) {
          x += dx;
          continue;
        }
        // A delta of dy rows ends this row, leaves dy - 1 more rows blank, and resumes at x + dx
        // on the row after those; for example, dy 2 leaves one blank row in between.
        rle_rows_to_skip_ = dy - 1u;
        rle_next_column_ = x + dx;
        return;
      }
      default: {
        const std::uint32_t n = value;
        // Absolute mode reads n literal pixels, padded to an even number of bytes.
        if (x + n > storedWidth) Raise(MediaCorruptedException());
        if (fourBits) {
          const std::uint32_t bytes = (n + 1) / 2;
          for (std::uint32_t i = 0; i < bytes; ++i) {
            const std::uint8_t pair = reader.ReadByte();
            put(x++, pair >> 4);
            if (2 * i + 1 < n) put(x++, pair & 0x0F);
          }
          // For example, n = 5 at 4 bits takes 3 bytes, so one pad byte follows.
          if (bytes % 2) reader.Skip(1);
        } else {
          for (std::uint32_t i = 0; i < n; ++i) put(x++, reader.ReadByte());
          if (n % 2) reader.Skip(1);
        }
        continue;
      }
    }
  }
}

}  // namespace Pixova
