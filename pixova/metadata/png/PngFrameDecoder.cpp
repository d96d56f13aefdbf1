#include "pixova/metadata/png/PngFrameDecoder.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/png/PngLibReader.h"
#include "pixova/metadata/png/PngRowReader.h"

namespace Pixova {
namespace {

// A chunk's length and type.
constexpr std::size_t kChunkHeaderBytes = 8;

using RowLayout = void (*)(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

// The PNG sample that goes to place `c` of a pixel in the library's order: colour pixels
// have red and blue swapped.
template <bool kColour>
constexpr int SourceChannel(int c) {
  return kColour && c < 3 ? 2 - c : c;
}

template <int kChannels>
void SwapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += kChannels, out += kChannels) {
    for (int c = 0; c < kChannels; ++c) out[c] = in[SourceChannel<true>(c)];
  }
}

// 16-bit samples, big-endian in PNG, to little-endian ones.
template <int kChannels, bool kColour>
void Samples16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += 2 * kChannels, out += 2 * kChannels) {
    for (int c = 0; c < kChannels; ++c) {
      const int source = SourceChannel<kColour>(c);
      out[2 * c] = in[2 * source + 1];
      out[2 * c + 1] = in[2 * source];
    }
  }
}

// 16-bit samples to their high bytes.
template <int kChannels, bool kColour>
void HighBytes16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += 2 * kChannels, out += kChannels) {
    for (int c = 0; c < kChannels; ++c) out[c] = in[2 * SourceChannel<kColour>(c)];
  }
}

// The step from PNG's layout to the library's; null when they are the same.
RowLayout ChooseLayout(int colorType, int bitDepth, bool narrow) {
  if (bitDepth == 16) {
    switch (colorType) {
      case PNG_COLOR_TYPE_GRAY:
        return narrow ? &HighBytes16<1, false> : &Samples16<1, false>;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        return narrow ? &HighBytes16<2, false> : &Samples16<2, false>;
      case PNG_COLOR_TYPE_RGB:
        return narrow ? &HighBytes16<3, true> : &Samples16<3, true>;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        return narrow ? &HighBytes16<4, true> : &Samples16<4, true>;
      default:
        return nullptr;
    }
  }
  if (bitDepth == 8 && colorType == PNG_COLOR_TYPE_RGB) return &SwapRedAndBlue<3>;
  if (bitDepth == 8 && colorType == PNG_COLOR_TYPE_RGB_ALPHA) return &SwapRedAndBlue<4>;
  return nullptr;
}

}  // namespace

PngFrameDecoder::PngFrameDecoder(IInternalEventsHostImpl& events) : IFrameDecoderImpl(events) {}

PngFrameDecoder::~PngFrameDecoder() = default;

std::exception_ptr PngFrameDecoder::PngLibReadData() {
  return Recorded(MediaCorruptedException());
}

std::exception_ptr PngFrameDecoder::PngLibDecoderError() {
  return Recorded(MediaCorruptedException());
}

const std::vector<std::uint8_t>* PngFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void PngFrameDecoder::Start() {
  GetReader().Seek(0);
  png_ = std::make_unique<PngLibReader>(GetReader());
  png_->ReadInfo();
}

void PngFrameDecoder::ReadHeader() {
  Start();
  png_structp png = png_->Png();
  png_infop info = png_->Info();
  width_ = png_get_image_width(png, info);
  height_ = png_get_image_height(png, info);
  CheckFrameSize(width_, height_);
  bit_depth_ = png_get_bit_depth(png, info);
  color_type_ = png_get_color_type(png, info);
  interlaced_ = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  pixel_format_ = GetPngPixelFormat(color_type_, bit_depth_);
  ReadPalette(color_type_, bit_depth_);

  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x > 0 && y > 0) {
    horizontal_resolution_ = x / kInchesPerMetre;
    vertical_resolution_ = y / kInchesPerMetre;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep data = nullptr;
  png_uint_32 length = 0;
  profile_.clear();
  if (png_get_iCCP(png, info, &name, &compression, &data, &length) && data && length > 0) {
    profile_.assign(data, data + length);
  }
  png_.reset();
}

PixelFormat PngFrameDecoder::GetPngPixelFormat(int colorType, int bitDepth) const {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      if (bitDepth == 1) return Format1bppIndexed;
      if (bitDepth == 2 || bitDepth == 4) return Format4bppIndexed;
      if (bitDepth == 8) {
        return colorType == PNG_COLOR_TYPE_GRAY ? Format8bppGrayscale : Format8bppIndexed;
      }
      if (bitDepth == 16 && colorType == PNG_COLOR_TYPE_GRAY) return Format16bppGrayscale;
      break;
    case PNG_COLOR_TYPE_RGB:
      if (bitDepth == 8) return Format24bppRgb;
      if (bitDepth == 16) return Format48bppRgb;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (bitDepth == 8) return Format16bppAGrayscale;
      if (bitDepth == 16) return Format32bppAGrayscale;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (bitDepth == 8) return Format32bppArgb;
      if (bitDepth == 16) return Format64bppArgb;
      break;
    default:
      break;
  }
  Raise(UnsupportedPixelFormatException());
}

void PngFrameDecoder::ReadPalette(int colorType, int bitDepth) {
  frame_palette_.reset();
  png_structp png = png_->Png();
  png_infop info = png_->Info();
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &colors, &count) || count < 1) Raise(MediaCorruptedException());
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    if (!png_get_tRNS(png, info, &alphas, &alphaCount, &unused)) alphaCount = 0;
    // Every index the depth can hold gets an entry (opaque black past the PLTE's end), so
    // that a short palette never leaves a pixel without a colour.
    const auto entries = 1u << GetPixelFormatSize(pixel_format_);
    count = std::min(count, static_cast<int>(entries));
    auto palette = std::make_unique<ColorMap>(entries, Format32bppArgb);
    for (std::uint32_t i = static_cast<std::uint32_t>(count); i < entries; ++i) {
      palette->SetEntryArgb(i, 0xFF000000u);
    }
    for (int i = 0; i < count; ++i) {
      const std::uint32_t alpha = i < alphaCount && alphas ? alphas[i] : 255u;
      palette->SetEntryArgb(static_cast<std::uint32_t>(i),
                            alpha << 24 | std::uint32_t{colors[i].red} << 16 |
                                std::uint32_t{colors[i].green} << 8 | colors[i].blue);
    }
    frame_palette_ = std::move(palette);
  } else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 4) {
    const std::uint32_t count = bitDepth == 1 ? 2 : 16;
    auto palette = std::make_unique<ColorMap>(count, Format32bppArgb);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t gray = bitDepth == 1 ? i * 255 : i * 255 / 15;
      palette->SetEntryArgb(i, 0xFF000000u | gray << 16 | gray << 8 | gray);
    }
    frame_palette_ = std::move(palette);
  }
}

const std::uint8_t* PngFrameDecoder::Prepare(const std::uint8_t* row) {
  if (bit_depth_ == 2) {
    WidenTwoBitRow(row);
  } else if (layout_) {
    layout_(row, laid_out_.data(), width_);
  } else {
    return row;
  }
  return laid_out_.data();
}

void PngFrameDecoder::WidenTwoBitRow(const std::uint8_t* row) {
  // Two 2-bit pixels per nibble pair; gray levels 0-3 land on palette entries 0, 5, 10, 15.
  const std::uint8_t scale = color_type_ == PNG_COLOR_TYPE_GRAY ? 5 : 1;
  std::fill(laid_out_.begin(), laid_out_.end(), std::uint8_t{0});
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint32_t value = (row[x / 4] >> (6 - 2 * (x % 4))) & 3u;
    laid_out_[x / 2] |= static_cast<std::uint8_t>((value * scale) << (x % 2 ? 0 : 4));
  }
}

void PngFrameDecoder::DecodeFrameInternal() {
  Start();
  png_structp png = png_->Png();
  png_infop info = png_->Info();
  if (png_get_image_width(png, info) != width_ || png_get_image_height(png, info) != height_) {
    Raise(MediaCorruptedException());
  }
  const std::uint32_t channels = png_get_channels(png, info);
  const std::size_t rowBytes = (std::size_t{width_} * bit_depth_ * channels + 7) / 8;
  // A thumbnail is made of 8-bit samples: 16-bit ones are cut to their high bytes here,
  // before any other step has to carry them.
  const bool narrow = IsThumbnailMode() && bit_depth_ == 16;
  if (narrow) SetDecodedFormat(GetPngPixelFormat(color_type_, 8));
  // Rows this decoder unfilters itself are unfiltered to their high bytes alone; interlaced
  // ones come whole from libpng and are cut by the layout step.
  const bool highBytesOnly = narrow && !interlaced_;
  layout_ = highBytesOnly ? ChooseLayout(color_type_, 8, false)
                          : ChooseLayout(color_type_, bit_depth_, narrow);
  laid_out_.assign(bit_depth_ == 2 ? (std::size_t{width_} + 1) / 2 : layout_ ? rowBytes : 0, 0);

  BitmapData& bitmap = CreateBitmapData();
  if (!IsThumbnailMode()) {
    if (!profile_.empty()) bitmap.SetProfile(profile_.data(), profile_.size());
    bitmap.SetHorizontalResolution(horizontal_resolution_);
    bitmap.SetVerticalResolution(vertical_resolution_);
  }

  if (!interlaced_) {
    // libpng has read the chunks before the image data, up to and with the first IDAT
    // chunk's length and type: the rows are read from that chunk on.
    Reader& reader = GetReader();
    reader.Seek(-static_cast<std::int64_t>(kChunkHeaderBytes), com::SeekOrigin::Current);
    png_.reset();
    const std::uint32_t bytesPerPixel = std::max(1u, channels * bit_depth_ / 8);
    PngRowReader rows(reader, height_, rowBytes, bytesPerPixel, highBytesOnly);
    for (std::uint32_t y = 0; y < height_; ++y) {
      SetScanline(y, Prepare(rows.NextRow()));
      Events().UpdateEvents(1);
    }
    rows.Finish();
    return;
  }
  // Every pass touches every row band, so the image is held whole until the last pass.
  const int passes = png_set_interlace_handling(png);
  png_->ReadUpdateInfo();
  if (png_get_rowbytes(png, info) != rowBytes) Raise(MediaCorruptedException());
  std::vector<std::uint8_t> image(rowBytes * height_);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < height_; ++y) {
      png_->ReadRow(image.data() + rowBytes * y);
      Events().UpdateEvents(0);
    }
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    SetScanline(y, Prepare(image.data() + rowBytes * y));
    Events().UpdateEvents(1);
  }
}

void PngFrameDecoder::Reset() {
  png_.reset();
}

}  // namespace Pixova
