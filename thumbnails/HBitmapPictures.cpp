/*
 * Turns a QImage into the imaging library's bitmap, and saves such an image as a JPEG file.
 * MakeBitmapDataFromHbitmap checks for an abort, rejects a null or empty image, and copies the
 * pixels row by row through BitmapFromImage. SaveHBitmapAsJpegToFile calls it, converts the result
 * to 24-bit RGB and encodes it. The save splits the host's range into two stages. The inner call
 * makes its own one-stage ProgressStages, which reads the first stage's range from the host and so
 * reports inside it.
 */
#include <QImage>
#include <cstring>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/Raise.h"
#include "thumbnails/ProgressStages.h"
#include "thumbnails/ThumbnailImaging.h"
#include "thumbnails/Thumbnailer.h"

// Pictures handed over as Qt images (pasted ones). Kept apart from the rest of the
// thumbnailer, in a library of its own, so that only programs that use them load Qt's
// graphical libraries.

namespace thumbnails {

using Pixova::BitmapData;
using Pixova::IProgressHost;
using Pixova::Raise;
using Pixova::UnexpectedException;

namespace {

std::unique_ptr<BitmapData> BitmapFromImage(const QImage& image) {
  // Converting to RGB32 first gives 4 bytes per pixel, whatever format the image came in, which
  // matches Format32bppRgb.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  auto bitmap = std::make_unique<BitmapData>(static_cast<std::uint32_t>(rgb.width()),
                                             static_cast<std::uint32_t>(rgb.height()),
                                             Pixova::Format32bppRgb);
  // Each row is copied from its own scanline start on both sides, so any row padding in either
  // layout is never copied.
  const std::size_t rowBytes = static_cast<std::size_t>(rgb.width()) * 4;
  for (int y = 0; y < rgb.height(); ++y) {
    std::memcpy(bitmap->GetScanlineRef(static_cast<std::uint32_t>(y)), rgb.constScanLine(y),
                rowBytes);
  }
  return bitmap;
}

}  // namespace

std::unique_ptr<BitmapData> Thumbnailer::MakeBitmapDataFromHbitmap(IProgressHost* host,
                                                                   const QImage* hBitmap) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(host);
    ProgressStages stages(host, 1);
    stages.Set(0, 1);
    // Checked before any conversion, so a null or zero-sized image raises instead of producing an
    // empty bitmap.
    if (!hBitmap || hBitmap->width() < 1 || hBitmap->height() < 1) {
      Raise(UnexpectedException(u"Error retrieving bitmap size."));
    }
    std::unique_ptr<BitmapData> bitmap = BitmapFromImage(*hBitmap);
    stages.Complete();
    return bitmap;
  });
}

void Thumbnailer::SaveHBitmapAsJpegToFile(IProgressHost* host, const QImage* hBitmap,
                                          const char* strFileName, std::int32_t jpegQuality) {
  Pixova::PassLibraryExceptions([&] {
    // The arguments are checked before the abort check, so a bad argument raises even when the
    // host has asked to stop.
    if (!hBitmap) Raise(Pixova::ArgumentException(u"hBitmap"));
    if (!strFileName) Raise(Pixova::ArgumentException(u"strFileName"));
    CheckAbort(host);
    ProgressStages stages(host, 2);
    stages.Set(0, 1);
    const std::unique_ptr<BitmapData> picture = MakeBitmapDataFromHbitmap(host, hBitmap);
    // EncodeJpeg takes a Format24bppRgb picture, so the 32-bit copy is converted here.
    const std::unique_ptr<BitmapData> rgb = ConvertBitmap(*picture, Pixova::Format24bppRgb);
    stages.Set(1, 2);
    // A null stream makes EncodeJpeg write to the named file.
    EncodeJpeg(nullptr, strFileName, *rgb, jpegQuality, nullptr, host);
  });
}

}  // namespace thumbnails
