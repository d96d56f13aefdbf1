/*
 * Holds what every thumbnailer shares: the picture and thumbnail sizes, checks made at
 * construction, and conversion of each incoming row to 32-bit ARGB through a per-scanline
 * converter and one reused row buffer.
 */
#include "pixova/transforms/IThumbnailCreatorImpl.h"

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

// Raises ArgumentNullPointerException for a null thumbnail, so the reference member can be bound
// in the initializer list.
BitmapData& Checked(BitmapData* thumbnail) {
  if (thumbnail == nullptr) Raise(ArgumentNullPointerException(u"pThumbBitmapData"));
  return *thumbnail;
}

}  // namespace

IThumbnailCreatorImpl::IThumbnailCreatorImpl(std::uint32_t uintImageWidth,
                                             std::uint32_t uintImageHeight, PixelFormat format,
                                             const ColorMap* pImageColorMap,
                                             BitmapData* pThumbBitmapData)
    : image_width_(uintImageWidth),
      image_height_(uintImageHeight),
      format_(format),
      thumbnail_(Checked(pThumbBitmapData)),
      thumb_width_(pThumbBitmapData->GetWidth()),
      thumb_height_(pThumbBitmapData->GetHeight()) {
  if (uintImageWidth == 0) Raise(ArgumentException(u"uintImageWidth"));
  if (uintImageHeight == 0) Raise(ArgumentException(u"uintImageHeight"));
  if (IsIndexedPixelFormat(format) && pImageColorMap == nullptr) {
    Raise(ArgumentNullPointerException(u"pImageColorMap"));
  }
  if (thumbnail_.GetPixelFormat() != Format32bppArgb) Raise(UnsupportedPixelFormatException());
  // Non-ARGB pictures get a converter to ARGB and a buffer of four bytes per picture pixel.
  if (format != Format32bppArgb) {
    converter_.InitializePerScanlineHandling(format, Format32bppArgb, image_width_, pImageColorMap);
    argb_row_.resize(std::size_t{image_width_} * 4);
  }
}

// ARGB rows are returned as given; others are converted into argb_row_, so the returned pointer
// holds only until the next call.
const std::uint8_t* IThumbnailCreatorImpl::ToArgb(const std::uint8_t* bytes) {
  if (format_ == Format32bppArgb) return bytes;
  converter_.TransformScanline(bytes, argb_row_.data(), image_width_);
  return argb_row_.data();
}

}  // namespace Pixova
