#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/shell/Pidl.h"
#include "thumbnails/ImageSize.h"

class QImage;

namespace Pixova {
class BitmapData;
class ExifDataStorage;
class IProgressHost;
}  // namespace Pixova

namespace thumbnails {

class SharedDecode;

enum FitMode : std::int32_t {
  FitModeOff = 0,
  FitModeFit = 1,
  FitModeWidth = 2,
  FitModeHeight = 3,
  FitModeIcon = 4,
  FitModeActualSize = 5,
};

// 0x00BBGGRR.
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;

using ExifValue = std::pair<std::u16string, std::u16string>;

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

  // Preview pixels for the file lists: rows top-down, 32 bits per pixel (blue, green, red,
  // alpha), `resultSize.width * 4` bytes a row.
  static std::vector<std::uint8_t> GetThumbnailFromPidl(
      ImageSize box, Pixova::IProgressHost* host, const shell::Pidl& item, std::int32_t fitMode,
      std::uint32_t background, std::int32_t angle, ImageSize& resultSize, ImageSize& originalSize,
      std::int32_t& fileFormat);

  static std::unique_ptr<Pixova::BitmapData> GetThumbnailForEverythingAsBitmapData(
      const shell::Pidl& item, std::int32_t fitMode, ImageSize box, std::uint32_t background,
      std::int32_t angle, bool enlargeExifThumbnail, Pixova::IProgressHost* host,
      ImageSize& resultSize, ImageSize& originalSize, std::int32_t& fileFormat,
      std::unique_ptr<Pixova::ExifDataStorage>* exif = nullptr, SharedDecode* shared = nullptr);

  // One upload thumbnail as a JPEG file in a memory stream (or, for an unturned ActualSize
  // JPEG, the file's own stream). `shared`, when given, supplies the decoded picture that
  // every thumbnail of the file is made from.
  static com::ComPtr<com::IStream> GetThumbnailForEverythingAsStream(
      const shell::Pidl& item, std::int32_t fitMode, ImageSize box, std::uint32_t background,
      std::int32_t angle, std::int32_t jpegQuality, Pixova::IProgressHost* host, bool copyExif,
      ImageSize& resultSize, SharedDecode* shared = nullptr);

  static std::unique_ptr<Pixova::BitmapData> RetrieveThumbnailAsBitmapData(
      const shell::Pidl& item, std::int32_t fitMode, ImageSize box, std::uint32_t background,
      std::int32_t angle, bool enlargeExifThumbnail, Pixova::IProgressHost* host,
      ImageSize& resultSize, ImageSize& originalSize, std::int32_t& fileFormat,
      std::unique_ptr<Pixova::ExifDataStorage>* exif = nullptr, SharedDecode* shared = nullptr);
  static std::unique_ptr<Pixova::BitmapData> RetrieveThumbnailAsBitmapData(
      com::IStream* stream, std::int32_t fitMode, ImageSize box, std::uint32_t background,
      std::int32_t angle, bool enlargeExifThumbnail, Pixova::IProgressHost* host,
      ImageSize& resultSize, ImageSize& originalSize, std::int32_t& fileFormat,
      std::unique_ptr<Pixova::ExifDataStorage>* exif = nullptr, SharedDecode* shared = nullptr);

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
  // Dots per inch of a JPEG or GIF file.
  static void RetrieveImageResolution(const shell::Pidl& item, std::int32_t& horizontal,
                                      std::int32_t& vertical);
  // Appends (field name, value text) for each key that has a name, in the order given.
  static void RetrieveExifData(com::IStream* piStream, std::span<const std::uint32_t> keys,
                               Pixova::IProgressHost* host, std::vector<ExifValue>& values);

  // Saves a picture (a pasted one) as a JPEG file.
  static void SaveHBitmapAsJpegToFile(Pixova::IProgressHost* host, const QImage* hBitmap,
                                      const char* strFileName, std::int32_t jpegQuality);
  static std::unique_ptr<Pixova::BitmapData> MakeBitmapDataFromHbitmap(Pixova::IProgressHost* host,
                                                                       const QImage* hBitmap);

  // A new Format32bppArgb picture: the colour everywhere, the picture drawn over it.
  static std::unique_ptr<Pixova::BitmapData> GetBitmapDataCopyFilledWithBackgroundColor(
      const Pixova::BitmapData& picture, std::uint32_t background);
};

}  // namespace thumbnails
