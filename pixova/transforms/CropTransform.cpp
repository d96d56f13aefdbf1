/*
 * Cuts the crop rectangle out of a whole source bitmap into a new destination of the crop's size
 * and the source's format, and fills any part lying outside the source with one fill colour.
 * ApplyTransformInternal splits each row into a left fill margin, a copied run and a right fill
 * margin, and fills whole rows above and below the source. Byte-sized formats fill with a pixel
 * from ConvertColorToFormat; narrower ones fill with a palette index.
 */
#include "pixova/transforms/CropTransform.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/PackedPixels.h"

namespace Pixova {

// Only inverted rectangles are refused here; an empty width or height is accepted and raises when
// the transform is applied.
void CropTransform::SetCropRectangle(const Rect& rectangle) {
  if (rectangle.right < rectangle.left || rectangle.bottom < rectangle.top) {
    Raise(ArgumentException(u"Rectangle", u"Specified rectangle is not correct."));
  }
  left_ = rectangle.left;
  top_ = rectangle.top;
  width_ = static_cast<std::uint32_t>(rectangle.Width());
  height_ = static_cast<std::uint32_t>(rectangle.Height());
}

void CropTransform::ConvertColorToFormat(const FillColor& color, PixelFormat format,
                                         std::uint8_t* pResult) {
  if (pResult == nullptr) Raise(ArgumentNullPointerException(u"pResult"));
  const std::uint32_t bits = GetPixelFormatSize(format);
  if (bits % 8 != 0) Raise(UnsupportedPixelFormatException());
  // The top byte of a 16-bit channel, so 65535 becomes 255.
  const auto high = [&](std::size_t channel) {
    return static_cast<std::uint32_t>(color[channel] >> 8);
  };
  // E.g. white packs to 31<<11 | 63<<5 | 31 = 0xFFFF in 565 and to 0x7FFF in 555; 1555 adds the
  // top bit when alpha's high byte is at least 128.
  if (format == Format16bppRgb555 || format == Format16bppArgb1555 || format == Format16bppRgb565) {
    std::uint16_t packed;
    if (format == Format16bppRgb565) {
      packed =
          static_cast<std::uint16_t>((high(2) >> 3) << 11 | (high(1) >> 2) << 5 | high(0) >> 3);
    } else {
      packed =
          static_cast<std::uint16_t>((high(2) >> 3) << 10 | (high(1) >> 3) << 5 | high(0) >> 3);
      if (format == Format16bppArgb1555 && high(3) >= 128) packed |= 0x8000;
    }
    std::memcpy(pResult, &packed, 2);
    return;
  }
  const bool wide = HasWideChannels(format);
  const std::uint32_t channelBytes = wide ? 2 : 1;
  const std::uint32_t slots = bits / 8 / channelBytes;
  // One channel per slot in the order blue, green, red, alpha, fifth: 24bpp writes three bytes,
  // 32bpp four, and wide formats write each 16-bit channel whole.
  for (std::uint32_t slot = 0; slot < slots; ++slot) {
    // Gray with alpha: the gray value, then alpha.
    const std::size_t channel =
        IsGrayscalePixelFormat(format) && slot == 1 ? 3 : std::min<std::size_t>(slot, 4);
    if (wide) {
      std::memcpy(pResult + slot * 2, &color[channel], 2);
    } else {
      pResult[slot] = static_cast<std::uint8_t>(high(channel));
    }
  }
}

void CropTransform::AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) {
  source_ = &source;
  // Only the whole picture is accepted as the region; the part kept is chosen by the crop
  // rectangle.
  if (!IsWholeSource(sourceRect)) {
    Raise(ArgumentException(u"source rectangle",
                            u"Argument must be NULL or equal to image's dimensions "));
  }
  Transform::AttachToBitmaps(source, nullptr);
}

void CropTransform::ApplyTransformInternal() {
  CheckBitmaps();
  if (height_ == 0) {
    Raise(ArgumentOutOfRangeException(u"Rectangle", u"Crop height must be above zero."));
  }
  if (width_ == 0) {
    Raise(ArgumentOutOfRangeException(u"Rectangle", u"Crop width must be above zero."));
  }
  const PixelFormat format = source_->GetPixelFormat();
  CreateDestination(width_, height_, format);
  const bool indexed = IsIndexedPixelFormat(format);
  // An indexed fill uses the palette entry nearest to the fill's red, green and blue top bytes, or
  // index 0 when there is no palette.
  if (indexed) {
    ColorMap* palette = const_cast<ColorMap*>(source_->GetColorMap());
    fill_index_ = palette ? palette->FindNearestEntryIndex(static_cast<std::uint8_t>(fill_[2] >> 8),
                                                           static_cast<std::uint8_t>(fill_[1] >> 8),
                                                           static_cast<std::uint8_t>(fill_[0] >> 8))
                          : 0;
  }
  BeginEvents(height_);

  const std::int64_t W = source_->GetWidth();
  const std::int64_t H = source_->GetHeight();
  const std::int64_t x = left_, y = top_, w = width_, h = height_;
  // Margins count crop columns and rows outside the source. E.g. width 100, x = -10, w = 130:
  // leftMargin 10, rightMargin -10 + 130 - 100 = 20, inside 100, copied from column 0. A crop that
  // starts at or past the right edge is all margin.
  const std::int64_t leftMargin = x >= W ? w : x < 0 ? std::min(-x, w) : 0;
  const std::int64_t rightMargin = (x < W && x + w - 1 >= W) ? x + w - W : 0;
  const std::int64_t topMargin = y >= H ? h : y < 0 ? std::min(-y, h) : 0;
  const std::int64_t bottomMargin = (y < H && y + h - 1 >= H) ? y + h - H : 0;
  const std::int64_t inside = std::max<std::int64_t>(0, w - leftMargin - rightMargin);
  const std::int64_t firstColumn = std::max<std::int64_t>(x, 0);

  const std::uint32_t bits = GetPixelFormatSize(format);
  std::uint8_t fillPixel[10] = {};
  if (bits % 8 == 0) {
    if (indexed) {
      fillPixel[0] = static_cast<std::uint8_t>(fill_index_);
    } else {
      ConvertColorToFormat(fill_, format, fillPixel);
    }
  }
  const std::uint32_t bytes = bits / 8;
  // Writes count fill pixels from column `from`: a copy of the prepared pixel, or the packed
  // palette index for sub-byte formats.
  auto fill = [&](std::uint8_t* row, std::int64_t from, std::int64_t count) {
    for (std::int64_t i = from; i < from + count; ++i) {
      if (bits % 8 == 0) {
        std::memcpy(row + i * bytes, fillPixel, bytes);
      } else {
        PutPackedPixel(row, static_cast<std::uint32_t>(i), bits, fill_index_);
      }
    }
  };

  for (std::int64_t row = 0; row < h; ++row) {
    UpdateEvents(1);
    std::uint8_t* out = destination_->GetScanlineRef(static_cast<std::uint32_t>(row));
    // Rows above or below the source are all fill. Other rows read source row y + row, which is
    // never negative because row has passed the top margin.
    if (row < topMargin || row >= h - bottomMargin) {
      fill(out, 0, w);
      continue;
    }
    fill(out, 0, leftMargin);
    const std::uint8_t* in = source_->GetScanlineRef(static_cast<std::uint32_t>(y + row));
    if (bits % 8 == 0) {
      std::memcpy(out + leftMargin * bytes, in + firstColumn * bytes,
                  static_cast<std::size_t>(inside * bytes));
    } else {
      for (std::int64_t i = 0; i < inside; ++i) {
        PutPackedPixel(out, static_cast<std::uint32_t>(leftMargin + i), bits,
                       GetPackedPixel(in, static_cast<std::uint32_t>(firstColumn + i), bits));
      }
    }
    fill(out, leftMargin + inside, rightMargin);
  }
}

}  // namespace Pixova
