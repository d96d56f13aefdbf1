/*
 * Produces one of eight orientations of a whole source bitmap. ApplyTransformInternal creates a
 * destination whose sides are swapped for odd codes. It fills it by asking SourcePixel which
 * source pixel each destination pixel shows, then copying whole bytes or packed sub-byte pixels.
 * Code 0 copies the bitmap, and code 6 copies whole rows in reverse order. Compose folds two codes
 * into one.
 */
#include "pixova/transforms/FlipAndRotateTransform.h"

#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/PackedPixels.h"

namespace Pixova {

void FlipAndRotateTransform::SetMode(std::int32_t mode) {
  if (mode < 0 || mode > 7) {
    Raise(ArgumentException(u"Mode", u"Specified flip-and-rotate mode is not supported."));
  }
  mode_ = mode;
}

std::int32_t FlipAndRotateTransform::Compose(std::int32_t first, std::int32_t then) {
  constexpr std::int32_t kMirror = 4;
  const bool firstMirrors = first >= kMirror;
  const bool thenMirrors = then >= kMirror;
  // A mirror reverses the sense of the turns that follow it: turning after mirroring is
  // mirroring after turning the other way.
  const std::int32_t turns = (first + (firstMirrors ? -then : then)) & 3;
  // E.g. first 4 (mirror) then 1: turns (4 - 1) & 3 = 3, and the mirror flags differ, giving 7.
  return turns + (firstMirrors != thenMirrors ? kMirror : 0);
}

void FlipAndRotateTransform::SourcePixel(std::int32_t mode, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t& column, std::uint32_t& row) {
  switch (mode) {
    case 1:
      // Mode 1 turns clockwise: for a 4 x 3 source, destination (0, 0) shows column 0, row 2, the
      // bottom-left pixel.
      column = y, row = height - 1 - x;
      break;
    case 2:
      column = width - 1 - x, row = height - 1 - y;
      break;
    case 3:
      column = width - 1 - y, row = x;
      break;
    case 4:
      column = width - 1 - x, row = y;
      break;
    case 5:
      column = y, row = x;
      break;
    case 6:
      column = x, row = height - 1 - y;
      break;
    case 7:
      column = width - 1 - y, row = height - 1 - x;
      break;
    // Code 0, and any other value, maps each pixel to itself.
    default:
      column = x, row = y;
      break;
  }
}

void FlipAndRotateTransform::AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) {
  source_ = &source;
  if (!IsWholeSource(sourceRect)) {
    Raise(ArgumentException(u"source rectangle",
                            u"The value must be NULL or equal to image's dimensions "));
  }
  Transform::AttachToBitmaps(source, nullptr);
}

void FlipAndRotateTransform::ApplyTransformInternal() {
  CheckBitmaps();
  const std::uint32_t width = source_->GetWidth();
  const std::uint32_t height = source_->GetHeight();
  const bool turns = SwapsSides(mode_);
  const std::uint32_t outWidth = turns ? height : width;
  const std::uint32_t outHeight = turns ? width : height;
  BeginEvents(outHeight);

  // Code 0 copies the whole source bitmap into the destination and reports every row's progress at
  // once.
  if (mode_ == 0) {
    *destination_ = *source_;
    UpdateEvents(static_cast<std::int32_t>(outHeight));
    return;
  }
  const PixelFormat format = source_->GetPixelFormat();
  CreateDestination(outWidth, outHeight, format);
  const std::uint32_t bits = GetPixelFormatSize(format);
  const std::uint32_t bytes = bits / 8;
  const std::uint32_t sourceStride = source_->GetStride();
  const std::uint8_t* sourcePixels = source_->GetPixels();

  for (std::uint32_t y = 0; y < outHeight; ++y) {
    UpdateEvents(1);
    std::uint8_t* out = destination_->GetScanlineRef(y);
    // Top-bottom mirroring keeps row contents, so byte-sized formats copy each source row whole,
    // from the bottom up; sub-byte formats take the per-pixel path.
    if (mode_ == 6 && bits % 8 == 0) {
      std::memcpy(out, source_->GetScanlineRef(height - 1 - y), std::size_t{width} * bytes);
      continue;
    }
    for (std::uint32_t x = 0; x < outWidth; ++x) {
      std::uint32_t column, row;
      SourcePixel(mode_, width, height, x, y, column, row);
      // The source row is located by the stride, not by width times pixel size.
      const std::uint8_t* in = sourcePixels + std::size_t{row} * sourceStride;
      if (bits % 8 == 0) {
        std::memcpy(out + std::size_t{x} * bytes, in + std::size_t{column} * bytes, bytes);
        continue;
      }
      PutPackedPixel(out, x, bits, GetPackedPixel(in, column, bits));
    }
  }
}

}  // namespace Pixova
