#include "pixova/metadata/psd/PsdFrameDecoder.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

constexpr std::uint32_t kSignature = 0x38425053;          // "8BPS"
constexpr std::uint32_t kResourceSignature = 0x3842494D;  // "8BIM"
constexpr std::uint32_t kMaxChannels = 56;
constexpr std::uint32_t kMaxSide = 300000;

constexpr std::uint16_t kResolutionInfo = 1005;
constexpr std::uint16_t kIptc = 1028;
constexpr std::uint16_t kIccProfile = 1039;

enum ColorMode : std::uint32_t {
  kGrayscale = 1,
  kIndexed = 2,
  kRgb = 3,
  kCmyk = 4,
  kDuotone = 8,
};

std::uint32_t ModeChannels(std::uint32_t mode) {
  switch (mode) {
    case kRgb:
      return 3;
    case kCmyk:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

const std::vector<std::uint8_t>* PsdFrameDecoder::GetRawIptcData() const {
  return iptc_.empty() ? nullptr : &iptc_;
}

const std::vector<std::uint8_t>* PsdFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void PsdFrameDecoder::ReadHeader() {
  Reader& reader = GetReader();
  reader.Seek(0);
  if (reader.ReadUInt32Be() != kSignature) Raise(MediaCorruptedException());
  // Version 2 (large documents) uses wider lengths that this reader does not follow.
  if (reader.ReadUInt16Be() != 1) Raise(MediaUnsupportedException());
  reader.Skip(6);
  channels_ = reader.ReadUInt16Be();
  height_ = reader.ReadUInt32Be();
  width_ = reader.ReadUInt32Be();
  depth_ = reader.ReadUInt16Be();
  mode_ = reader.ReadUInt16Be();
  if (channels_ < 1 || channels_ > kMaxChannels || width_ > kMaxSide || height_ > kMaxSide) {
    Raise(MediaCorruptedException());
  }
  CheckFrameSize(width_, height_);
  pixel_format_ = GetFramePixelFormat();
  row_bytes_ = width_ * (depth_ / 8);
  ReadColorModeData();
  ReadImageResources();

  // Layers and masks are skipped: frame 0 is the merged image.
  const std::uint32_t layers = reader.ReadUInt32Be();
  if (layers > reader.GetBytesLeft()) Raise(MediaCorruptedException());
  reader.Skip(layers);
  compression_ = reader.ReadUInt16Be();
  if (compression_ > 1) Raise(CompressionTypeException());
  const std::uint64_t rows = std::uint64_t{channels_} * height_;
  row_offsets_.clear();
  row_sizes_.clear();
  if (compression_ == 1) {
    if (rows * 2 > reader.GetBytesLeft()) Raise(MediaCorruptedException());
    row_sizes_.resize(rows);
    row_offsets_.resize(rows);
    for (auto& size : row_sizes_) size = reader.ReadUInt16Be();
    std::uint64_t offset = reader.GetPosition();
    for (std::size_t i = 0; i < rows; ++i) {
      row_offsets_[i] = offset;
      offset += row_sizes_[i];
    }
    // The rows of the channels in use must be in the file.
    const std::uint64_t usedEnd =
        used_channels_ == channels_ ? offset : row_offsets_[std::size_t{used_channels_} * height_];
    if (usedEnd > reader.GetSize()) Raise(MediaCorruptedException());
  } else {
    data_offset_ = reader.GetPosition();
    if (std::uint64_t{row_bytes_} * height_ * used_channels_ > reader.GetBytesLeft()) {
      Raise(MediaCorruptedException());
    }
  }
}

PixelFormat PsdFrameDecoder::GetFramePixelFormat() const {
  const std::uint32_t own = ModeChannels(mode_);
  const bool alpha = channels_ > own && mode_ != kIndexed && mode_ != kDuotone;
  if (channels_ < own) Raise(MediaCorruptedException());
  const_cast<PsdFrameDecoder*>(this)->used_channels_ = own + (alpha ? 1 : 0);
  const bool wide = depth_ == 16;
  if (depth_ == 8 || depth_ == 16) {
    switch (mode_) {
      case kGrayscale:
        if (alpha) return wide ? Format32bppAGrayscale : Format16bppAGrayscale;
        return wide ? Format16bppGrayscale : Format8bppGrayscale;
      case kDuotone:
        if (!wide) return Format8bppGrayscale;
        break;
      case kIndexed:
        if (!wide) return Format8bppIndexed;
        break;
      case kRgb:
        if (alpha) return wide ? Format64bppArgb : Format32bppArgb;
        return wide ? Format48bppRgb : Format24bppRgb;
      case kCmyk:
        if (alpha) return wide ? Format80bppCmyka : Format40bppCmyka;
        return wide ? Format64bppCmyk : Format32bppCmyk;
      default:
        break;
    }
  }
  Raise(UnsupportedPixelFormatException());
}

void PsdFrameDecoder::ReadColorModeData() {
  Reader& reader = GetReader();
  const std::uint32_t length = reader.ReadUInt32Be();
  if (length > reader.GetBytesLeft()) Raise(MediaCorruptedException());
  frame_palette_.reset();
  if (mode_ == kIndexed) {
    if (length < 768) Raise(MediaCorruptedException());
    palette_rgb_.resize(768);
    reader.ReadBytes(palette_rgb_.data(), palette_rgb_.size());
    reader.Skip(length - 768);
    // Stored as all reds, then all greens, then all blues.
    auto palette = std::make_unique<ColorMap>(256, Format32bppArgb);
    for (std::uint32_t i = 0; i < 256; ++i) {
      palette->SetEntryArgb(i, 0xFF000000u | std::uint32_t{palette_rgb_[i]} << 16 |
                                   std::uint32_t{palette_rgb_[256 + i]} << 8 |
                                   palette_rgb_[512 + i]);
    }
    frame_palette_ = std::move(palette);
    return;
  }
  reader.Skip(length);
}

void PsdFrameDecoder::ReadImageResources() {
  Reader& reader = GetReader();
  const std::uint32_t length = reader.ReadUInt32Be();
  if (length > reader.GetBytesLeft()) Raise(MediaCorruptedException());
  const std::uint64_t end = reader.GetPosition() + length;
  iptc_.clear();
  profile_.clear();
  while (reader.GetPosition() + 12 <= end) {
    if (reader.ReadUInt32Be() != kResourceSignature) {
      // Look for the next signature one byte further on.
      reader.Seek(-3, com::SeekOrigin::Current);
      continue;
    }
    const std::uint16_t id = reader.ReadUInt16Be();
    const std::uint8_t nameLength = reader.ReadByte();
    // The name and its length byte take an even count of bytes.
    reader.Skip(nameLength + ((nameLength + 1) % 2));
    if (reader.GetPosition() + 4 > end) break;
    const std::uint32_t size = reader.ReadUInt32Be();
    if (size > end - reader.GetPosition()) Raise(MediaCorruptedException());
    const std::uint64_t next = reader.GetPosition() + size + (size % 2);
    if (id == kResolutionInfo && size >= 16) {
      const std::uint32_t horizontal = reader.ReadUInt32Be();
      reader.Skip(4);
      const std::uint32_t vertical = reader.ReadUInt32Be();
      // 16.16 fixed point pixels per inch.
      if (horizontal > 0) horizontal_resolution_ = horizontal / 65536.0;
      if (vertical > 0) vertical_resolution_ = vertical / 65536.0;
    } else if (id == kIptc || id == kIccProfile) {
      std::vector<std::uint8_t>& block = id == kIptc ? iptc_ : profile_;
      block.resize(size);
      reader.ReadBytes(block.data(), size);
    }
    reader.Seek(static_cast<std::int64_t>(std::min(next, end)));
  }
  reader.Seek(static_cast<std::int64_t>(end));
}

void PsdFrameDecoder::UnpackBits(std::uint32_t packedSize, std::uint8_t* out) {
  Reader& reader = GetReader();
  std::uint32_t done = 0;
  std::uint32_t left = packedSize;
  while (done < row_bytes_) {
    if (left == 0) Raise(MediaCorruptedException());
    const auto header = static_cast<std::int8_t>(reader.ReadByte());
    --left;
    if (header == -128) continue;
    if (header >= 0) {
      const std::uint32_t n = static_cast<std::uint32_t>(header) + 1;
      if (n > left || done + n > row_bytes_) Raise(MediaCorruptedException());
      reader.ReadBytes(out + done, n);
      done += n;
      left -= n;
    } else {
      const std::uint32_t n = 1u - static_cast<std::uint32_t>(static_cast<std::int32_t>(header));
      if (left == 0 || done + n > row_bytes_) Raise(MediaCorruptedException());
      std::memset(out + done, reader.ReadByte(), n);
      done += n;
      --left;
    }
  }
}

void PsdFrameDecoder::ReadChannelRow(std::uint32_t channel, std::uint32_t y, std::uint8_t* out) {
  Reader& reader = GetReader();
  const std::size_t index = std::size_t{channel} * height_ + y;
  if (compression_ == 0) {
    reader.Seek(static_cast<std::int64_t>(data_offset_ + std::uint64_t{row_bytes_} * index));
    reader.ReadBytes(out, row_bytes_);
    return;
  }
  reader.Seek(static_cast<std::int64_t>(row_offsets_[index]));
  UnpackBits(row_sizes_[index], out);
}

void PsdFrameDecoder::DecodeFrameInternal() {
  BitmapData& bitmap = CreateBitmapData();
  if (!IsThumbnailMode()) {
    if (!profile_.empty()) bitmap.SetProfile(profile_.data(), profile_.size());
    bitmap.SetHorizontalResolution(horizontal_resolution_);
    bitmap.SetVerticalResolution(vertical_resolution_);
  }
  const std::uint32_t sample = depth_ / 8;
  const std::uint32_t count = used_channels_;
  std::vector<std::uint8_t> planes(std::size_t{row_bytes_} * count);
  std::vector<std::uint8_t> row(std::size_t{row_bytes_} * count);
  // Where each file channel goes in the library's order: BGR(A), KYMC(A), gray(A).
  std::uint32_t target[5] = {0, 1, 2, 3, 4};
  if (mode_ == kRgb) {
    target[0] = 2;
    target[2] = 0;
  } else if (mode_ == kCmyk) {
    target[0] = 3;
    target[1] = 2;
    target[2] = 1;
    target[3] = 0;
  }
  const std::uint32_t inks = mode_ == kCmyk ? 4 : 0;
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t c = 0; c < count; ++c) {
      ReadChannelRow(c, y, planes.data() + std::size_t{row_bytes_} * c);
    }
    for (std::uint32_t c = 0; c < count; ++c) {
      const std::uint8_t* in = planes.data() + std::size_t{row_bytes_} * c;
      // Photoshop stores ink amounts inverted: 0 is full ink.
      const bool invert = c < inks;
      for (std::uint32_t x = 0; x < width_; ++x) {
        std::uint8_t* out = row.data() + (std::size_t{x} * count + target[c]) * sample;
        if (sample == 1) {
          out[0] = invert ? static_cast<std::uint8_t>(255 - in[x]) : in[x];
        } else {
          // Big-endian in the file, little-endian in the library.
          std::uint16_t v = static_cast<std::uint16_t>(in[x * 2] << 8 | in[x * 2 + 1]);
          if (invert) v = static_cast<std::uint16_t>(65535 - v);
          out[0] = static_cast<std::uint8_t>(v);
          out[1] = static_cast<std::uint8_t>(v >> 8);
        }
      }
    }
    SetScanline(y, row.data());
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
