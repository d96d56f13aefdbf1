#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/Stream.h"
#include "platform/shell/Pidl.h"
#include "thumbnails/ImageSize.h"
#include "thumbnails/ThumbnailPixels.h"
#include "thumbnails/ThumbnailRequest.h"

class QImage;

namespace Pixova {
class IProgressHost;
}  // namespace Pixova

namespace thumbnails {

using ExifValue = std::pair<std::u16string, std::u16string>;

// A picture made from a file, and what was read of the file on the way.
struct ThumbnailPicture {
  std::unique_ptr<Pixova::BitmapData> bitmap;
  ImageSize size;  // the picture's own size
  // As stored; 0 x 0 where the file was not read (icons).
  ImageSize originalSize;
  // 0 where the file was not read (icons, ActualSize pictures).
  std::int32_t fileFormat = 0;
  // With ThumbnailRequest::keepExif: the file's EXIF data, or null when it has none.
  std::unique_ptr<Pixova::ExifDataStorage> exif;
};

// One upload thumbnail: a JPEG file in a memory stream (or the file's own stream).
struct ThumbnailJpeg {
  com::ComPtr<com::IStream> stream;
  ImageSize size;
};

// What a file's header says: its format, size and, for JPEG and GIF, dots per inch.
struct HeaderFacts {
  std::int32_t fileFormat = 0;
  ImageSize size;
  std::int32_t horizontalDpi = 0;
  std::int32_t verticalDpi = 0;
};

// Turns a shell item into previews, upload thumbnails, icon pictures, image facts and EXIF
// values. Stateless: every operation is static, takes an optional progress-and-abort host
// and raises the imaging library's exceptions.
//
// Pictures are made as people see the photo: upright by its EXIF orientation, then turned by
// the visitor's angle; boxes and result sizes are those of that picture. The original size
// stays the size as stored, which is what servers are told.
class Thumbnailer final {
 public:
  Thumbnailer() = delete;

  // The size a picture of `source` gets in `box` under `fitMode`; never below 1 x 1.
  static ImageSize ComputeTargetSize(ImageSize box, ImageSize source, std::int32_t fitMode,
                                     bool enlarge);

  // A read stream on the item, at its start: E_POINTER for a null out-pointer, E_FAIL when
  // the item has neither stream nor path, the open failure otherwise.
  static com::HRESULT OpenItemStream(const shell::Pidl& item, com::ComPtr<com::IStream>* stream);

  // The preview of the file lists, as a thumbnail that may enlarge an embedded EXIF thumbnail
  // (whatever the request says) and keeps no EXIF data.
  static ThumbnailPixels GetThumbnailFromPidl(const shell::Pidl& item,
                                              const ThumbnailRequest& request);

  // The picture of the request's fit mode: the icon, the whole picture (ActualSize), or a
  // thumbnail.
  static ThumbnailPicture GetThumbnailForEverythingAsBitmapData(const shell::Pidl& item,
                                                                const ThumbnailRequest& request);

  // One upload thumbnail as a JPEG file in a memory stream (or, for an unturned ActualSize JPEG,
  // the file's own stream), at the request's JPEG quality; keepExif copies the EXIF data in. An
  // embedded EXIF thumbnail is never enlarged for it.
  static ThumbnailJpeg GetThumbnailForEverythingAsStream(const shell::Pidl& item,
                                                         const ThumbnailRequest& request);

  // A thumbnail in the box (never ActualSize): from the embedded EXIF thumbnail when that is big
  // enough, else decoded at a reduced size.
  static ThumbnailPicture RetrieveThumbnailAsBitmapData(const shell::Pidl& item,
                                                        const ThumbnailRequest& request);
  static ThumbnailPicture RetrieveThumbnailAsBitmapData(com::IStream* stream,
                                                        const ThumbnailRequest& request);

  // The item's icon drawn on the background, reduced to fit the box when it is smaller.
  static std::unique_ptr<Pixova::BitmapData> RetrieveIconAsBitmapData(const shell::Pidl& item,
                                                                      ImageSize box,
                                                                      std::uint32_t background,
                                                                      Pixova::IProgressHost* host,
                                                                      ImageSize& iconSize);

  static std::unique_ptr<Pixova::BitmapData> RetrieveRotatedCopyAsBitmapData(
      const shell::Pidl& item, std::uint32_t background, std::int32_t angle,
      Pixova::IProgressHost* host, ImageSize& originalSize,
      std::unique_ptr<Pixova::ExifDataStorage>* exif = nullptr, SharedDecode* shared = nullptr);

  static void RetrieveOriginalImageSizeAndFileFormat(const shell::Pidl& item,
                                                     ImageSize& originalSize,
                                                     std::int32_t& fileFormat);
  // Format, size and, for JPEG and GIF, resolution from one decoder over the stream; all 0
  // for a file the library does not read (no exception for that case, the common one when
  // many plain files are listed). Raises when a recognised file cannot be read.
  static HeaderFacts RetrieveHeaderFacts(com::IStream* stream);
  // Dots per inch of a JPEG or GIF file.
  static void RetrieveImageResolution(const shell::Pidl& item, std::int32_t& horizontal,
                                      std::int32_t& vertical);
  // Appends (field name, value text) for each key that has a name, in the order given.
  static void RetrieveExifData(com::IStream* piStream, std::span<const std::uint32_t> keys,
                               Pixova::IProgressHost* host, std::vector<ExifValue>& values);

  // Saves a picture (a pasted one) as a JPEG file.
  static void SavePixelsAsJpegToFile(Pixova::IProgressHost* host, const ThumbnailPixels& picture,
                                     const char* fileName, std::int32_t jpegQuality);
  static void SaveHBitmapAsJpegToFile(Pixova::IProgressHost* host, const QImage* hBitmap,
                                      const char* strFileName, std::int32_t jpegQuality);
  static std::unique_ptr<Pixova::BitmapData> MakeBitmapDataFromHbitmap(Pixova::IProgressHost* host,
                                                                       const QImage* hBitmap);

  // A new Format32bppArgb picture: the colour everywhere, the picture drawn over it.
  static std::unique_ptr<Pixova::BitmapData> GetBitmapDataCopyFilledWithBackgroundColor(
      const Pixova::BitmapData& picture, std::uint32_t background);
};

}  // namespace thumbnails
