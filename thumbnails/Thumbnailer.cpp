/*
 * Makes thumbnails of shell items and reads facts from image headers. Three entry points take
 * requests: GetThumbnailFromPidl gives raw preview pixels, GetThumbnailForEverythingAsBitmapData
 * gives an icon, a whole turned picture or a thumbnail, and GetThumbnailForEverythingAsStream
 * gives an upload JPEG. By fit mode these branch into RetrieveIconAsBitmapData,
 * RetrieveRotatedCopyAsBitmapData and RetrieveThumbnailAsBitmapData. A thumbnail uses the embedded
 * preview or EXIF thumbnail when its shape and size allow, and otherwise decodes the picture,
 * through a SharedDecode when one covers it. All work happens in the stored orientation; the
 * result is turned by the view code at the end and laid over the background colour.
 */
#include "thumbnails/Thumbnailer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifOrientation.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/transforms/CombineBitmapDataTransform.h"
#include "pixova/transforms/FlipAndRotateTransform.h"
#include "pixova/transforms/ResizeTransform.h"
#include "platform/com/MemoryStream.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcon.h"
#include "thumbnails/ProgressStages.h"
#include "thumbnails/SharedDecode.h"
#include "thumbnails/ThumbnailImaging.h"

namespace thumbnails {

using Pixova::BitmapData;
using Pixova::ExifDataStorage;
using Pixova::IProgressHost;
using Pixova::MetaData;
using Pixova::Raise;
using Pixova::UnexpectedException;

namespace {

constexpr std::u16string_view kStreamError = u"Error retrieving object's stream data reference.";

// The tags a copied EXIF block describes the thumbnail with.
constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagBitsPerSample = 258;
constexpr std::uint16_t kTagSamplesPerPixel = 277;
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;
constexpr std::uint16_t kTagPixelXDimension = 40962;
constexpr std::uint16_t kTagPixelYDimension = 40963;

// The header's resolution is the one a decoded frame carries; no pixels are needed. 0 when
// the file has none or an unusable one.
std::int32_t ReadDotsPerInch(MetaData& decoder, std::int32_t id) {
  Pixova::MetaDataItem value(id, -1);
  // The resolution unit is set to inches so the value comes back as dots per inch. The value is
  // truncated, so 299.9 gives 299. Zero, negative values and values beyond the int32 range give 0.
  value.parameter = Pixova::ResolutionUnitInch;
  if (!decoder.GetItem(value)) return 0;
  const double dpi = std::trunc(value.Get<double>());
  return dpi > 0 && dpi < std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(dpi)
                                                                   : 0;
}

com::ComPtr<com::IStream> OpenStreamOrRaise(const shell::Pidl& item) {
  com::ComPtr<com::IStream> stream;
  // Raises when the item yields neither a shell stream nor a file that can be opened.
  if (com::Failed(Thumbnailer::OpenItemStream(item, &stream)) || !stream) {
    Raise(UnexpectedException(kStreamError));
  }
  return stream;
}

// Every pixel of the picture in one colour with full alpha.
void FillArgb(BitmapData& picture, std::uint32_t background) {
  // The background is 0x00BBGGRR, and the bytes are written blue, green, red, then an alpha of
  // 255. Example: 0x000000FF (red) becomes 00 00 FF FF.
  const std::uint8_t pixel[4] = {static_cast<std::uint8_t>((background >> 16) & 0xFF),
                                 static_cast<std::uint8_t>((background >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(background & 0xFF), 0xFF};
  for (std::uint32_t y = 0; y < picture.GetHeight(); ++y) {
    std::uint8_t* row = picture.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < picture.GetWidth(); ++x) std::memcpy(row + 4 * x, pixel, 4);
  }
}

void SetEntryIfPresent(ExifDataStorage& exif, std::uint16_t tag, const Pixova::DataItem& value) {
  // Only tags the block already has are rewritten, so the copied block never gains new entries.
  if (!exif.HasEntry(tag)) return;
  exif.SetEntry(tag, std::span<const Pixova::DataItem>(&value, 1));
}

// Makes the copied block describe the thumbnail instead of the original.
void DescribeThumbnail(ExifDataStorage& exif, const BitmapData& picture) {
  const auto width = picture.GetWidth();
  const auto height = picture.GetHeight();
  // At least 1, so the division on the next line never divides by zero. For a 24-bit format with 3
  // channels, bits comes out as 8.
  const std::uint32_t channels =
      std::max<std::uint32_t>(Pixova::PixelFormatChannelsCount(picture.GetPixelFormat()), 1);
  const std::uint32_t bits = Pixova::GetPixelFormatSize(picture.GetPixelFormat()) / channels;
  // A resolution is stored as a whole number over 1. Fractions are dropped, and a value of zero,
  // or one too large for 32 bits, becomes 0/1.
  const auto dpi = [](double value) {
    const double whole = std::trunc(value);
    return Pixova::UnsignedRational{
        whole > 0 && whole < 4294967295.0 ? static_cast<std::uint32_t>(whole) : 0u, 1u};
  };
  SetEntryIfPresent(exif, kTagImageWidth, Pixova::DataItem(width));
  SetEntryIfPresent(exif, kTagPixelXDimension, Pixova::DataItem(width));
  SetEntryIfPresent(exif, kTagImageLength, Pixova::DataItem(height));
  SetEntryIfPresent(exif, kTagPixelYDimension, Pixova::DataItem(height));
  SetEntryIfPresent(exif, kTagXResolution,
                    Pixova::DataItem(dpi(picture.GetHorizontalResolution())));
  SetEntryIfPresent(exif, kTagYResolution, Pixova::DataItem(dpi(picture.GetVerticalResolution())));
  // One value per channel: a TIFF's own directory carries this tag as the source has it.
  if (exif.HasEntry(kTagBitsPerSample)) {
    const std::vector<Pixova::DataItem> perChannel(channels, Pixova::DataItem(bits));
    exif.SetEntry(kTagBitsPerSample, perChannel);
  }
  SetEntryIfPresent(exif, kTagSamplesPerPixel, Pixova::DataItem(channels));
}

// The icon file decoded, made `size` pixels square and laid over the background colour.
std::unique_ptr<BitmapData> LoadIconPicture(const std::filesystem::path& file, int size,
                                            std::uint32_t background) {
  const std::unique_ptr<MetaData> decoder = MetaData::CreateRead(file.c_str());
  Pixova::MetaDataItem frame(Pixova::ItemFrame);
  // An icon file that decodes to no frame raises.
  if (!decoder->GetItem(frame)) Raise(UnexpectedException(u"Error retrieving object's icon."));
  std::unique_ptr<BitmapData> icon =
      ConvertBitmap(*frame.Get<std::shared_ptr<BitmapData>>(), Pixova::Format32bppArgb);
  // The icon is resized only when it is not already `size` pixels square.
  if (icon->GetWidth() != static_cast<std::uint32_t>(size) ||
      icon->GetHeight() != static_cast<std::uint32_t>(size)) {
    icon = ResizeBitmap(*icon, {size, size}, Pixova::InterpolationModeHighQuality, nullptr);
  }
  const std::unique_ptr<BitmapData> drawn =
      Thumbnailer::GetBitmapDataCopyFilledWithBackgroundColor(*icon, background);
  // The icon now sits on an opaque background, so its alpha is dropped.
  return ConvertBitmap(*drawn, Pixova::Format32bppRgb);
}

// The small picture stored in the file beside the picture, decoded: the format's own preview
// picture (HEIF's thumbnail item), else the EXIF thumbnail. Both are stored as the picture is,
// so the turn that makes the picture upright makes them upright too.
std::shared_ptr<BitmapData> DecodeEmbeddedThumbnail(MetaData& decoder,
                                                    const ExifDataStorage* exif) {
  Pixova::IFrameDecoderImpl* frames = decoder.GetDecoder();
  // The format's own preview picture comes first. Only without one does the EXIF thumbnail count.
  if (std::shared_ptr<BitmapData> own = frames ? frames->DecodePreviewPicture() : nullptr) {
    return own;
  }
  // Where the format turns its frames, an EXIF thumbnail may still lie as the sensor saw it.
  if (FramesAreUpright(decoder)) Raise(UnexpectedException(u"Empty bitmap data."));
  // Each raise in this function sends RetrieveThumbnailAsBitmapData to a full decode instead of
  // failing the thumbnail.
  if (!exif) Raise(UnexpectedException(u"No exif data found."));
  const Pixova::ExifThumbnail* embedded = exif->Data().GetThumbnail();
  if (!embedded || embedded->data.empty()) Raise(UnexpectedException(u"Empty bitmap data."));
  return DecodeImageBytes(embedded->data);
}

}  // namespace

// Example: a 200x200 Fit box with a 4000x3000 source gives 200x150. A 3000x4000 source first gives
// 200x266, which is too tall, so the width is recomputed from the truncated height: 200/266*200 =
// 150, giving 150x200. A source that fits the box is left alone unless `enlarge` is set.
ImageSize Thumbnailer::ComputeTargetSize(ImageSize box, ImageSize source, std::int32_t fitMode,
                                         bool enlarge) {
  // Truncated toward zero, then kept within 1 .. INT32_MAX whatever the inputs were.
  const auto whole = [](double value) -> std::int32_t {
    // Written as !(value >= 1) so that NaN also comes out as 1.
    if (!(value >= 1)) return 1;
    if (value >= std::numeric_limits<std::int32_t>::max()) {
      return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::trunc(value));
  };
  // A zero divisor gives 0, which `whole` then turns into 1.
  const auto ratio = [](double a, double b, double c) { return b != 0 ? a / b * c : 0.0; };
  ImageSize target = source;
  if (source.width > box.width || source.height > box.height || enlarge) {
    switch (fitMode) {
      case FitModeFit:
        target.width = box.width;
        target.height = whole(ratio(box.width, source.width, source.height));
        if (target.height > box.height) {
          target.width = whole(ratio(box.height, target.height, box.width));
          target.height = box.height;
        }
        break;
      case FitModeWidth:
        if (source.width > box.width || enlarge) {
          target.width = box.width;
          target.height = whole(ratio(box.width, source.width, source.height));
        }
        break;
      case FitModeHeight:
        if (source.height > box.height || enlarge) {
          target.width = whole(ratio(box.height, source.height, source.width));
          target.height = box.height;
        }
        break;
      case FitModeIcon:
        target = {shell::kLargeIconSize, shell::kLargeIconSize};
        break;
      // Off, ActualSize and unknown modes keep the source size.
      default:
        break;
    }
  }
  // No side ends up below 1.
  return {std::max(target.width, 1), std::max(target.height, 1)};
}

com::HRESULT Thumbnailer::OpenItemStream(const shell::Pidl& item,
                                         com::ComPtr<com::IStream>* stream) {
  // The out pointer is cleared first, so it is null on every failure return.
  if (stream == nullptr) return com::E_POINTER;
  *stream = nullptr;
  // The shell's stream is preferred when the item offers one. Otherwise the item's file-system
  // path is opened as a file stream.
  if (shell::ShellFolder::GetAttributes(item, shell::SFGAO_STREAM) & shell::SFGAO_STREAM) {
    com::ComPtr<com::IStream> bound;
    if (com::Succeeded(shell::ShellFolder::BindToStream(item, &bound)) && bound) {
      *stream = std::move(bound);
      return com::S_OK;
    }
  }
  const auto path = shell::ShellFolder::GetPath(item);
  if (!path) return com::E_FAIL;
  com::ComPtr<com::IStream> file;
  const com::HRESULT result =
      Pixova::FileStream::CreateFileStream(path->c_str(), Pixova::FileStream::kReadFlags, &file);
  if (com::Failed(result)) return result;
  *stream = std::move(file);
  return com::S_OK;
}

ThumbnailPixels Thumbnailer::GetThumbnailFromPidl(const shell::Pidl& item,
                                                  const ThumbnailRequest& request) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(request.host);
    // Preview pixels may enlarge an embedded thumbnail and never carry EXIF, whatever the caller
    // asked.
    ThumbnailRequest preview = request;
    preview.enlargeExifThumbnail = true;
    preview.keepExif = false;
    ThumbnailPicture picture = RetrieveThumbnailAsBitmapData(item, preview);
    const BitmapData& bitmap = *picture.bitmap;
    ThumbnailPixels result;
    // The picture from GetBitmapDataCopyFilledWithBackgroundColor is Format32bppArgb, so each row
    // is width * 4 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.GetWidth()) * 4;
    result.pixels.resize(rowBytes * bitmap.GetHeight());
    for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
      std::memcpy(result.pixels.data() + y * rowBytes, bitmap.GetScanlineRef(y), rowBytes);
    }
    result.size = picture.size;
    result.originalSize = picture.originalSize;
    result.fileFormat = picture.fileFormat;
    return result;
  });
}

ThumbnailPicture Thumbnailer::GetThumbnailForEverythingAsBitmapData(
    const shell::Pidl& item, const ThumbnailRequest& request) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(request.host);
    if (request.fitMode == FitModeIcon) {
      ThumbnailPicture icon;
      icon.bitmap =
          RetrieveIconAsBitmapData(item, request.box, request.background, request.host, icon.size);
      return icon;
    }
    if (request.fitMode == FitModeActualSize) {
      ThumbnailPicture whole;
      whole.bitmap = RetrieveRotatedCopyAsBitmapData(
          item, request.background, request.angle, request.host, whole.originalSize,
          request.keepExif ? &whole.exif : nullptr, request.shared);
      // The size is the turned picture's size, which differs from originalSize when the turn swaps
      // the sides.
      whole.size = {static_cast<std::int32_t>(whole.bitmap->GetWidth()),
                    static_cast<std::int32_t>(whole.bitmap->GetHeight())};
      return whole;
    }
    return RetrieveThumbnailAsBitmapData(item, request);
  });
}

ThumbnailJpeg Thumbnailer::GetThumbnailForEverythingAsStream(const shell::Pidl& item,
                                                             const ThumbnailRequest& request) {
  return Pixova::PassLibraryExceptions([&]() -> ThumbnailJpeg {
    IProgressHost* const host = request.host;
    CheckAbort(host);
    // Stage 0 covers reading the item and making the picture; stage 1 covers the lossless turn or
    // the JPEG encoding.
    ProgressStages stages(host, 2);
    stages.Set(0, 1);
    com::ComPtr<com::IStream> source = OpenStreamOrRaise(item);
    ImageSize original;
    std::int32_t format = 0;
    bool upright = false;
    // A file the library does not read has no size and format; its thumbnail is its icon.
    CatchLibraryFailure([&] {
      const std::unique_ptr<MetaData> decoder = CreateDecoder(source.Get());
      original = ReadOriginalSize(*decoder);
      format = ReadFileFormat(*decoder);
      upright = FramesAreUpright(*decoder);
    });

    // Only an ActualSize JPEG takes the lossless path; every other request is re-encoded below.
    if (request.fitMode == FitModeActualSize && format == Pixova::FileFormatJpeg) {
      com::ComPtr<com::IStream> lossless;
      std::int32_t turn = 0;
      try {
        // For angle 0, or any angle that is not a right angle, the file itself is returned after
        // rewinding. It is not decoded, and its EXIF orientation is left as it is.
        if (RotationCode(request.angle) == 0) {
          if (com::Failed(source->Seek(0, com::SeekOrigin::Begin, nullptr))) {
            Raise(Pixova::StreamSeekException());
          }
          lossless = source;
        } else {
          auto memory = com::MakeObject<com::MemoryStream>();
          stages.Set(1, 2);
          Pixova::LosslessJpegTransform transform;
          source->Seek(0, com::SeekOrigin::Begin, nullptr);
          transform.Open(source.Get());
          // Turned by the visitor, the photo is turned upright as well, in the same pass, and
          // says so in its EXIF block.
          Pixova::ExifDataStorage exif = transform.GetExif();
          // The turn combines the photo's own EXIF orientation with the visitor's angle, so one
          // lossless pass does both.
          turn = ViewCode(Pixova::UprightFlipRotateCode(exif.Data()), request.angle);
          Pixova::DescribeTurnedPicture(exif.Data(), turn);
          transform.SetExif(std::move(exif));
          transform.SetMode(Pixova::LosslessJpegTransform::kModeFlipRotate);
          transform.SetFlipRotate(turn);
          transform.ApplyTransform(memory.Get());
          memory->Seek(0, com::SeekOrigin::Begin, nullptr);
          lossless = memory;
        }
      } catch (...) {
        // Re-encoding below still makes the thumbnail.
        Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
        lossless = nullptr;
      }
      // The size is the stored size turned by the same code. With turn 0 it is unchanged.
      if (lossless) return {lossless, Turned(original, turn)};
    }
    // The stream is released here because the path below opens the item again.
    source = nullptr;

    ThumbnailPicture picture;
    try {
      ThumbnailRequest upload = request;
      // An upload thumbnail uses the embedded thumbnail only when the target fits within it.
      upload.enlargeExifThumbnail = false;
      picture = GetThumbnailForEverythingAsBitmapData(item, upload);
    } catch (const Pixova::Exception& failure) {
      // An abort, a timeout or a lack of memory is rethrown. Any other failure means the file is
      // undecodable, and its icon is used.
      if (!IsUndecodableFailure(failure)) throw;
      // Every upload thumbnail of a file the library cannot decode is its icon picture.
      Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
      picture = {};
      ImageSize iconSize;
      picture.bitmap =
          RetrieveIconAsBitmapData(item, request.box, request.background, host, iconSize);
      picture.size = {static_cast<std::int32_t>(picture.bitmap->GetWidth()),
                      static_cast<std::int32_t>(picture.bitmap->GetHeight())};
    }
    const std::unique_ptr<BitmapData> rgb = ConvertBitmap(*picture.bitmap, Pixova::Format24bppRgb);
    // The 32-bit picture is freed as soon as the 24-bit copy exists.
    picture.bitmap.reset();
    const ExifDataStorage* copied = nullptr;
    ExifDataStorage* exif = picture.exif.get();
    // EXIF is copied only when asked for, present, non-empty and small enough for one JPEG
    // segment. Icons never have it.
    if (request.keepExif && exif && !exif->IsEmpty() && exif->Data().FitsInJpegSegment()) {
      // The picture was turned as people see it; viewers must not turn it again.
      const std::int32_t stored = upright ? 0 : Pixova::UprightFlipRotateCode(exif->Data());
      // The view code here matches the turn the picture received in RetrieveThumbnailAsBitmapData
      // or RetrieveRotatedCopyAsBitmapData.
      Pixova::DescribeTurnedPicture(exif->Data(), ViewCode(stored, request.angle));
      DescribeThumbnail(*exif, *rgb);
      copied = exif;
    }
    auto memory = com::MakeObject<com::MemoryStream>();
    stages.Set(1, 2);
    EncodeJpeg(memory.Get(), nullptr, *rgb, request.jpegQuality, copied, host);
    memory->Seek(0, com::SeekOrigin::Begin, nullptr);
    // The stream is returned rewound, with the picture's size after turning.
    return {com::ComPtr<com::IStream>(memory), picture.size};
  });
}

ThumbnailPicture Thumbnailer::RetrieveThumbnailAsBitmapData(const shell::Pidl& item,
                                                            const ThumbnailRequest& request) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(request.host);
    // The stream stays alive until the overload below returns.
    const com::ComPtr<com::IStream> stream = OpenStreamOrRaise(item);
    return RetrieveThumbnailAsBitmapData(stream.Get(), request);
  });
}

ThumbnailPicture Thumbnailer::RetrieveThumbnailAsBitmapData(com::IStream* stream,
                                                            const ThumbnailRequest& request) {
  return Pixova::PassLibraryExceptions([&] {
    IProgressHost* const host = request.host;
    CheckAbort(host);
    // Stages 0 to 5 cover decoding and stage 5 to 6 covers the turn. Without a turn, decoding
    // takes all six.
    ProgressStages stages(host, 6);
    if (!stream) Raise(UnexpectedException(kStreamError));
    if (com::Failed(stream->Seek(0, com::SeekOrigin::Begin, nullptr))) {
      Raise(Pixova::StreamSeekException());
    }
    ThumbnailPicture result;
    const std::unique_ptr<MetaData> decoder = CreateDecoder(stream);
    result.fileFormat = ReadFileFormat(*decoder);
    const ImageSize originalSize = result.originalSize = ReadOriginalSize(*decoder);
    decoder->SetEvents(host);
    std::unique_ptr<ExifDataStorage> storage = ReadExif(*decoder);
    const ExifDataStorage* read = storage.get();
    // `read` still points at the block after the move, because ownership passes to result.exif
    // without moving the object. It is valid as long as `result` is.
    if (request.keepExif) result.exif = std::move(storage);
    // Everything up to the turn works on the picture as stored; the box is meant for the
    // picture as shown.
    const std::int32_t upright = UprightCode(*decoder, read);
    const std::int32_t turn = ViewCode(upright, request.angle);
    ImageSize box = request.box;
    std::int32_t fitMode = request.fitMode;
    // From here on, the box and fit mode apply to the stored picture.
    ToStoredOrientation(turn, box, fitMode);
    stages.Set(0, turn != 0 ? 5 : 6);

    std::unique_ptr<BitmapData> picture;
    try {
      if (fitMode == FitModeActualSize) {
        Raise(
            UnexpectedException(u"Actual size thumbnails must be retrieved "
                                u"through LoadThumbnail."));
      }
      const std::shared_ptr<BitmapData> small = DecodeEmbeddedThumbnail(*decoder, read);
      const ImageSize smallSize{static_cast<std::int32_t>(small->GetWidth()),
                                static_cast<std::int32_t>(small->GetHeight())};
      if (!ExifThumbnailHasShapeOf(smallSize, originalSize, upright)) {
        Raise(UnexpectedException(u"Wrong exif thumbnail size."));
      }
      const ImageSize target =
          ComputeTargetSize(box, smallSize, fitMode, !request.enlargeExifThumbnail);
      const std::int32_t factor = request.enlargeExifThumbnail ? 2 : 1;
      // Compared in 64 bits so that doubling a large side cannot overflow.
      if (static_cast<std::int64_t>(target.width) > std::int64_t{factor} * smallSize.width ||
          static_cast<std::int64_t>(target.height) > std::int64_t{factor} * smallSize.height) {
        Raise(UnexpectedException(u"Exif thumbnail is too small."));
      }
      const std::unique_ptr<BitmapData> resized =
          ResizeBitmap(*small, target, Pixova::InterpolationModeHighQuality, host);
      picture = ConvertBitmap(*resized, Pixova::Format32bppArgb);
      result.size = target;
    } catch (const Pixova::AbortedException&) {
      throw;
    } catch (const Pixova::Exception&) {
      Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
      // Without enlarge, the target is never larger than the original.
      const ImageSize target = ComputeTargetSize(box, originalSize, fitMode, false);
      result.size = target;
      picture = DecodeToTarget(*decoder, originalSize, target, host, request.shared);
    }

    // The picture is turned last, so every earlier step works on the stored picture.
    if (turn != 0) {
      stages.Set(5, 6);
      picture = RotateBitmap(*picture, turn, host);
      result.size = Turned(result.size, turn);
    }
    // The background is laid under the picture, and the result is in Format32bppArgb.
    result.bitmap = GetBitmapDataCopyFilledWithBackgroundColor(*picture, request.background);
    return result;
  });
}

std::unique_ptr<BitmapData> Thumbnailer::RetrieveIconAsBitmapData(const shell::Pidl& item,
                                                                  ImageSize box,
                                                                  std::uint32_t background,
                                                                  IProgressHost* host,
                                                                  ImageSize& iconSize) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(host);
    ProgressStages stages(host, 1);
    stages.Set(0, 1);
    // The large icon is tried first and the small one only when no large icon file is found.
    int size = shell::kLargeIconSize;
    std::filesystem::path file = shell::ShellIcon::FindIconFile(item, size);
    if (file.empty()) {
      size = shell::kSmallIconSize;
      file = shell::ShellIcon::FindIconFile(item, size);
    }
    if (file.empty()) Raise(UnexpectedException(u"Error retrieving object's icon."));
    std::unique_ptr<BitmapData> bitmap = LoadIconPicture(file, size, background);
    // iconSize reports the icon's own size, even when the bitmap is reduced below it.
    iconSize = {size, size};
    // The icon is reduced only when the box is smaller than it, keeping it square within the box.
    if (box.width < size || box.height < size) {
      const ImageSize target = ComputeTargetSize(box, iconSize, FitModeFit, false);
      bitmap = ResizeBitmap(*bitmap, target, Pixova::InterpolationModeHighQuality, nullptr);
    }
    stages.Complete();
    return bitmap;
  });
}

std::unique_ptr<BitmapData> Thumbnailer::RetrieveRotatedCopyAsBitmapData(
    const shell::Pidl& item, std::uint32_t background, std::int32_t angle, IProgressHost* host,
    ImageSize& originalSize, std::unique_ptr<ExifDataStorage>* exif, SharedDecode* shared) {
  return Pixova::PassLibraryExceptions([&] {
    CheckAbort(host);
    ProgressStages stages(host, 6);
    const com::ComPtr<com::IStream> stream = OpenStreamOrRaise(item);
    const std::unique_ptr<MetaData> decoder = CreateDecoder(stream.Get());
    originalSize = ReadOriginalSize(*decoder);
    std::unique_ptr<ExifDataStorage> storage = ReadExif(*decoder);
    // The turn is worked out from `storage` before it may be moved into *exif.
    const std::int32_t turn = ViewCode(UprightCode(*decoder, storage.get()), angle);
    if (exif) *exif = std::move(storage);
    stages.Set(0, turn != 0 ? 5 : 6);
    decoder->SetEvents(host);
    std::unique_ptr<BitmapData> picture =
        DecodeToTarget(*decoder, originalSize, originalSize, host, shared);
    if (turn != 0) {
      stages.Set(5, 6);
      picture = RotateBitmap(*picture, turn, host);
    }
    return GetBitmapDataCopyFilledWithBackgroundColor(*picture, background);
  });
}

void Thumbnailer::RetrieveOriginalImageSizeAndFileFormat(const shell::Pidl& item,
                                                         ImageSize& originalSize,
                                                         std::int32_t& fileFormat) {
  Pixova::PassLibraryExceptions([&] {
    const com::ComPtr<com::IStream> stream = OpenStreamOrRaise(item);
    const std::unique_ptr<MetaData> decoder = CreateDecoder(stream.Get());
    originalSize = ReadOriginalSize(*decoder);
    fileFormat = ReadFileFormat(*decoder);
  });
}

void Thumbnailer::RetrieveImageResolution(const shell::Pidl& item, std::int32_t& horizontal,
                                          std::int32_t& vertical) {
  Pixova::PassLibraryExceptions([&] {
    const com::ComPtr<com::IStream> stream = OpenStreamOrRaise(item);
    const std::unique_ptr<MetaData> decoder = CreateDecoder(stream.Get());
    const std::int32_t format = ReadFileFormat(*decoder);
    // Resolution is read only for JPEG and GIF; every other format raises.
    if (format != Pixova::FileFormatJpeg && format != Pixova::FileFormatGif) {
      Raise(UnexpectedException());
    }
    horizontal = ReadDotsPerInch(*decoder, Pixova::ItemHorizontalResolution);
    vertical = ReadDotsPerInch(*decoder, Pixova::ItemVerticalResolution);
  });
}

HeaderFacts Thumbnailer::RetrieveHeaderFacts(com::IStream* stream) {
  return Pixova::PassLibraryExceptions([&] {
    if (!stream) Raise(UnexpectedException(kStreamError));
    if (com::Failed(stream->Seek(0, com::SeekOrigin::Begin, nullptr))) {
      Raise(Pixova::StreamSeekException());
    }
    HeaderFacts facts;
    const std::unique_ptr<MetaData> decoder = MetaData::RecognizeFormatAndCreateMetaData(stream);
    // An unrecognised format gives the default facts instead of raising.
    if (!decoder) return facts;
    decoder->AttachToRead(stream);
    facts.size = ReadOriginalSize(*decoder);
    facts.fileFormat = ReadFileFormat(*decoder);
    // Resolution is filled in only for JPEG and GIF, the same formats RetrieveImageResolution
    // accepts.
    if (facts.fileFormat == Pixova::FileFormatJpeg || facts.fileFormat == Pixova::FileFormatGif) {
      facts.horizontalDpi = ReadDotsPerInch(*decoder, Pixova::ItemHorizontalResolution);
      facts.verticalDpi = ReadDotsPerInch(*decoder, Pixova::ItemVerticalResolution);
    }
    return facts;
  });
}

void Thumbnailer::RetrieveExifData(com::IStream* piStream, std::span<const std::uint32_t> keys,
                                   IProgressHost* host, std::vector<ExifValue>& values) {
  Pixova::PassLibraryExceptions([&] {
    if (!piStream) Raise(Pixova::ArgumentException(u"piStream"));
    CheckAbort(host);
    if (com::Failed(piStream->Seek(0, com::SeekOrigin::Begin, nullptr))) {
      Raise(Pixova::StreamSeekException());
    }
    const std::unique_ptr<MetaData> decoder = CreateDecoder(piStream);
    const std::unique_ptr<ExifDataStorage> exif = ReadExif(*decoder);
    if (!exif) Raise(UnexpectedException(u"No exif data found."));
    // Results are appended to `values`, and any entries already in it stay. A key that names
    // nothing is skipped.
    for (const std::uint32_t key : keys) {
      // Abort is checked before each key, so a long key list can be stopped part-way.
      CheckAbort(host);
      std::u16string name;
      bool named = false;
      // A malformed key names nothing, like an unknown one.
      CatchLibraryFailure([&] { named = ExifDataStorage::KeyToString(key, name); });
      if (!named) continue;
      std::u16string text;
      // A named key with no entry in the block gives empty text.
      if (!exif->GetEntryAsString(key, text)) text.clear();
      values.emplace_back(std::move(name), std::move(text));
    }
  });
}

std::unique_ptr<BitmapData> Thumbnailer::GetBitmapDataCopyFilledWithBackgroundColor(
    const BitmapData& picture, std::uint32_t background) {
  auto result = std::make_unique<BitmapData>(picture.GetWidth(), picture.GetHeight(),
                                             Pixova::Format32bppArgb);
  result->SetHorizontalResolution(picture.GetHorizontalResolution());
  result->SetVerticalResolution(picture.GetVerticalResolution());
  // The result starts filled with the opaque background colour; the picture is then alpha-blended
  // over it at the same size.
  FillArgb(*result, background);
  std::unique_ptr<BitmapData> converted;
  const BitmapData* drawn = &picture;
  if (picture.GetPixelFormat() != Pixova::Format32bppArgb) {
    // A picture without alpha is converted to Format32bppRgb before blending.
    converted = ConvertBitmap(picture, Pixova::Format32bppRgb);
    drawn = converted.get();
  }
  Pixova::CombineBitmapDataTransform combine;
  combine.SetX(0);
  combine.SetY(0);
  combine.SetDestinationWidth(static_cast<std::int32_t>(drawn->GetWidth()));
  combine.SetDestinationHeight(static_cast<std::int32_t>(drawn->GetHeight()));
  combine.SetInterpolationMode(Pixova::InterpolationModeHighQuality);
  combine.SetCombineMode(Pixova::CombineModeAlphaBlend);
  combine.ApplyTransform(drawn, nullptr, *result);
  return result;
}

void Thumbnailer::SavePixelsAsJpegToFile(IProgressHost* host, const ThumbnailPixels& picture,
                                         const char* fileName, std::int32_t jpegQuality) {
  Pixova::PassLibraryExceptions([&] {
    if (!fileName) Raise(Pixova::ArgumentException(u"fileName"));
    const auto width = static_cast<std::size_t>(std::max(picture.size.width, 0));
    const auto height = static_cast<std::size_t>(std::max(picture.size.height, 0));
    const std::size_t rowBytes = width * 4;
    // Negative sides are clamped to 0 above and then raise here. Example: a 100x50 picture needs
    // at least 100 * 4 * 50 = 20000 bytes.
    if (width == 0 || height == 0 || picture.pixels.size() < rowBytes * height) {
      Raise(UnexpectedException(u"Error retrieving bitmap size."));
    }
    CheckAbort(host);
    // The rows are taken as Format32bppRgb, the blue, green, red, alpha order of ThumbnailPixels.
    BitmapData bitmap(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      Pixova::Format32bppRgb);
    for (std::size_t y = 0; y < height; ++y) {
      std::memcpy(bitmap.GetScanlineRef(static_cast<std::uint32_t>(y)),
                  picture.pixels.data() + y * rowBytes, rowBytes);
    }
    const std::unique_ptr<BitmapData> rgb = ConvertBitmap(bitmap, Pixova::Format24bppRgb);
    EncodeJpeg(nullptr, fileName, *rgb, jpegQuality, nullptr, host);
  });
}

}  // namespace thumbnails
