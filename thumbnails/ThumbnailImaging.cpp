/*
 * Implements the imaging steps used by the thumbnailer and the shared decode, each a thin wrapper
 * over the imaging library. The steps are: opening a decoder on a rewound stream, reading header
 * items and the EXIF block, decoding at a reduced size or reducing an existing bitmap, and
 * resizing, converting, turning and JPEG-encoding pictures. Flip-and-rotate codes tie the steps
 * together. UprightCode gives the turn from stored to upright, and ViewCode adds the visitor's
 * angle. Turned and ToStoredOrientation carry sizes and boxes between the stored and the shown
 * orientation. CatchLibraryFailure and IsUndecodableFailure sort library exceptions into those
 * swallowed and those passed on.
 */
#include "thumbnails/ThumbnailImaging.h"

#include <cmath>
#include <utility>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifOrientation.h"
#include "pixova/transforms/FlipAndRotateTransform.h"
#include "pixova/transforms/IThumbnailCreator.h"
#include "pixova/transforms/ResizeTransform.h"
#include "platform/com/MemoryStream.h"
#include "thumbnails/SharedDecode.h"
#include "thumbnails/Thumbnailer.h"

namespace thumbnails {

namespace {

std::int32_t ReadInteger(Pixova::MetaData& decoder, std::int32_t id) {
  Pixova::MetaDataItem item(id, -1);
  // A missing or empty item reads as 0. A missing width or height therefore gives a zero size,
  // which callers treat as an unreadable file.
  if (!decoder.GetItem(item) || item.IsEmpty()) return 0;
  return item.Get<std::int32_t>();
}

ImageSize SizeOf(const Pixova::BitmapData& bitmap) {
  return {static_cast<std::int32_t>(bitmap.GetWidth()),
          static_cast<std::int32_t>(bitmap.GetHeight())};
}

}  // namespace

std::unique_ptr<Pixova::MetaData> CreateDecoder(com::IStream* stream) {
  // The stream is rewound because an earlier decoder may already have read from it, for example
  // Plan's or a header read.
  if (com::Failed(stream->Seek(0, com::SeekOrigin::Begin, nullptr))) {
    Pixova::Raise(Pixova::StreamSeekException());
  }
  return Pixova::MetaData::CreateRead(stream);
}

ImageSize ReadOriginalSize(Pixova::MetaData& decoder) {
  return {ReadInteger(decoder, Pixova::ItemWidth), ReadInteger(decoder, Pixova::ItemHeight)};
}

std::int32_t ReadFileFormat(Pixova::MetaData& decoder) {
  return ReadInteger(decoder, Pixova::ItemFileFormat);
}

std::unique_ptr<Pixova::ExifDataStorage> ReadExif(Pixova::MetaData& decoder) {
  auto exif = std::make_unique<Pixova::ExifDataStorage>();
  bool read = false;
  // A library failure while reading leaves `read` false, so the function returns null instead of
  // raising.
  CatchLibraryFailure([&] {
    Pixova::MetaDataItem item(Pixova::ItemExif, -1);
    if (decoder.GetItem(item)) {
      // When the decoder has the EXIF item but it is empty, there is no fallback to the raw header
      // block.
      if (item.IsEmpty()) return;
      *exif = item.Get<Pixova::ExifDataStorage>();
      read = true;
      return;
    }
    // Formats without the item may still carry the block in their header.
    const Pixova::IFrameDecoderImpl* frames = decoder.GetDecoder();
    const std::vector<std::uint8_t>* block = frames ? frames->GetRawExifData() : nullptr;
    if (!block || block->empty()) return;
    exif->Data().Initialize(*block);
    read = true;
  });
  // A block that was read but holds nothing is treated the same as no block.
  if (!read || exif->IsEmpty()) return nullptr;
  exif->Data().SetWriteMakerNote(true);
  return exif;
}

std::shared_ptr<Pixova::BitmapData> DecodeImageBytes(const std::vector<std::uint8_t>& data) {
  // The bytes are wrapped in a memory stream, so the embedded file is decoded by the same path as
  // a file on disk.
  const auto stream = com::MakeObject<com::MemoryStream>(data);
  const std::unique_ptr<Pixova::MetaData> decoder = Pixova::MetaData::CreateRead(stream.Get());
  Pixova::MetaDataItem frame(Pixova::ItemFrame, 0);
  decoder->GetItem(frame);
  auto picture = frame.Get<std::shared_ptr<Pixova::BitmapData>>();
  // A decode that yields nothing raises, so callers never receive a null or empty picture.
  if (!picture || picture->IsEmpty()) {
    Pixova::Raise(Pixova::UnexpectedException(u"Empty bitmap data."));
  }
  return picture;
}

bool ExifThumbnailHasShapeOf(ImageSize thumbnail, ImageSize original, std::int32_t upright) {
  thumbnail = Turned(thumbnail, upright);
  original = Turned(original, upright);
  // Sides of zero or less never match. This also covers the 0 x 0 that EmbeddedThumbnailSize
  // returns when there is no thumbnail.
  if (thumbnail.width < 1 || thumbnail.height < 1 || original.width < 1 || original.height < 1) {
    return false;
  }
  const double difference = static_cast<double>(thumbnail.width) / thumbnail.height -
                            static_cast<double>(original.width) / original.height;
  // The product is taken in 64 bits because two 32-bit side differences could overflow. Example: a
  // 105x100 thumbnail against a 100x105 image has ratios within 0.1 (1.05 against 0.952), but the
  // product is 5 x -5 = -25, so the shapes do not match.
  const std::int64_t orientation = (std::int64_t{original.width} - original.height) *
                                   (std::int64_t{thumbnail.width} - thumbnail.height);
  return std::fabs(difference) <= 0.1 && orientation >= 0;
}

std::unique_ptr<Pixova::BitmapData> DecodeToTarget(Pixova::MetaData& decoder, ImageSize original,
                                                   ImageSize target, Pixova::IProgressHost* host,
                                                   SharedDecode* shared) {
  // The shared decode is used only when it is at least as large as the target, so a picture is
  // never enlarged from it.
  if (shared && shared->Covers(target)) {
    const Pixova::BitmapData& picture = shared->Picture(host);
    // The shared picture is copied because it stays with the plan for the other thumbnails. Here
    // the decode already has the target size.
    if (SizeOf(picture) == target) return std::make_unique<Pixova::BitmapData>(picture);
    // The decoder may not land on the exact size, so its result is reduced to the target.
    return ReduceBitmap(picture, target);
  }
  const std::shared_ptr<Pixova::BitmapData> picture = DecodeThumbnail(decoder, original, target);
  // The picture of this decode has no other owner, so its pixels are moved out instead of copied.
  if (SizeOf(*picture) == target) return std::make_unique<Pixova::BitmapData>(std::move(*picture));
  return ReduceBitmap(*picture, target);
}

std::shared_ptr<Pixova::BitmapData> DecodeThumbnail(Pixova::MetaData& decoder, ImageSize original,
                                                    ImageSize box) {
  Pixova::MetaDataItem request(Pixova::ItemThumbnail, 0);
  request.thumbnailWidth = static_cast<std::uint32_t>(box.width);
  request.thumbnailHeight = static_cast<std::uint32_t>(box.height);
  // Copy mode is used only when nothing is being reduced.
  request.thumbnailInterpolationMode = box == original ? kThumbnailCopyMode : kThumbnailDecodeMode;
  decoder.GetItem(request);
  auto picture = request.Get<std::shared_ptr<Pixova::BitmapData>>();
  if (!picture || picture->IsEmpty()) {
    Pixova::Raise(Pixova::UnexpectedException(u"Empty bitmap data."));
  }
  return picture;
}

std::unique_ptr<Pixova::BitmapData> ReduceBitmap(const Pixova::BitmapData& source, ImageSize size) {
  auto reduced = std::make_unique<Pixova::BitmapData>(static_cast<std::uint32_t>(size.width),
                                                      static_cast<std::uint32_t>(size.height),
                                                      Pixova::Format32bppArgb);
  // The source resolution is carried over so the reduced picture reports the same dots per inch.
  reduced->SetHorizontalResolution(source.GetHorizontalResolution());
  reduced->SetVerticalResolution(source.GetVerticalResolution());
  // The reducer uses the same mode as a thumbnail decode, so a thumbnail reduced from a shared
  // decode matches one decoded directly. Each source row is fed in turn, and the result is written
  // into `reduced`.
  const auto reducer = Pixova::IThumbnailCreator::CreateThumbnailer(
      kThumbnailDecodeMode, source.GetWidth(), source.GetHeight(), source.GetPixelFormat(),
      source.GetColorMap(), *reduced);
  for (std::uint32_t y = 0; y < source.GetHeight(); ++y) {
    reducer->AddScanline(y, source.GetScanlineRef(y));
  }
  return reduced;
}

std::unique_ptr<Pixova::BitmapData> ResizeBitmap(const Pixova::BitmapData& source, ImageSize size,
                                                 std::int32_t interpolationMode,
                                                 Pixova::IProgressHost* host) {
  Pixova::ResizeTransform resize;
  resize.SetWidth(static_cast<std::uint32_t>(size.width));
  resize.SetHeight(static_cast<std::uint32_t>(size.height));
  resize.SetInterpolationMode(interpolationMode);
  resize.SetEvents(host);
  return resize.ApplyTransform(&source, nullptr);
}

std::unique_ptr<Pixova::BitmapData> ConvertBitmap(const Pixova::BitmapData& source,
                                                  Pixova::PixelFormat format) {
  // When the format already matches, a copy is returned, so the caller always owns a new bitmap.
  if (source.GetPixelFormat() == format) return std::make_unique<Pixova::BitmapData>(source);
  Pixova::ColorSpaceManager converter;
  return converter.TransformBitmapData(source, format);
}

std::unique_ptr<Pixova::BitmapData> RotateBitmap(const Pixova::BitmapData& source,
                                                 std::int32_t rotation,
                                                 Pixova::IProgressHost* host) {
  Pixova::FlipAndRotateTransform rotate;
  rotate.SetMode(rotation);
  rotate.SetEvents(host);
  return rotate.ApplyTransform(&source, nullptr);
}

std::int32_t RotationCode(std::int32_t angle) {
  switch (angle) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

bool FramesAreUpright(Pixova::MetaData& decoder) {
  const Pixova::IFrameDecoderImpl* frames = decoder.GetDecoder();
  return frames && frames->TurnsFramesUpright();
}

std::int32_t UprightCode(Pixova::MetaData& decoder, const Pixova::ExifDataStorage* exif) {
  // Without EXIF data, or when the format turns its frames itself, the stored picture counts as
  // upright (code 0).
  if (!exif || FramesAreUpright(decoder)) return 0;
  return Pixova::UprightFlipRotateCode(exif->Data());
}

std::int32_t ViewCode(std::int32_t upright, std::int32_t angle) {
  return Pixova::FlipAndRotateTransform::Compose(upright, RotationCode(angle));
}

ImageSize Turned(ImageSize size, std::int32_t code) {
  if (Pixova::FlipAndRotateTransform::SwapsSides(code)) std::swap(size.width, size.height);
  return size;
}

void ToStoredOrientation(std::int32_t code, ImageSize& box, std::int32_t& fitMode) {
  // For a code that swaps sides, a 200x100 Width box becomes a 100x200 Height box. Fit, Icon and
  // the other modes keep their mode.
  if (!Pixova::FlipAndRotateTransform::SwapsSides(code)) return;
  std::swap(box.width, box.height);
  if (fitMode == FitModeWidth) {
    fitMode = FitModeHeight;
  } else if (fitMode == FitModeHeight) {
    fitMode = FitModeWidth;
  }
}

bool IsUndecodableFailure(const Pixova::Exception& failure) {
  // Only an abort, a timeout or a lack of memory is not blamed on the file. Any other library
  // exception counts as undecodable.
  return dynamic_cast<const Pixova::AbortedException*>(&failure) == nullptr &&
         dynamic_cast<const Pixova::TimeOutException*>(&failure) == nullptr &&
         dynamic_cast<const Pixova::MemoryException*>(&failure) == nullptr;
}

void CatchLibraryFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (const Pixova::AbortedException&) {
    // An abort is rethrown so that a stop request always reaches the caller.
    throw;
  } catch (const Pixova::Exception&) {
    // The thread's pending library exception is cleared once the failure is swallowed. Exceptions
    // that are not library exceptions are not caught here and propagate.
    Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
  }
}

void EncodeJpeg(com::IStream* stream, const char* fileName, const Pixova::BitmapData& picture,
                std::int32_t quality, const Pixova::ExifDataStorage* exif,
                Pixova::IProgressHost* host) {
  std::unique_ptr<Pixova::MetaData> encoder =
      stream ? Pixova::MetaData::CreateWrite(Pixova::FileFormatJpeg, stream)
             : Pixova::MetaData::CreateWrite(Pixova::FileFormatJpeg, fileName);
  Pixova::MetaDataItem qualityItem(Pixova::ItemQuality);
  // The quality goes in as a 64-bit integer item.
  qualityItem.Set(std::int64_t{quality});
  encoder->SetItem(qualityItem);
  if (exif) {
    Pixova::MetaDataItem exifItem(Pixova::ItemExif);
    exifItem.Set(*exif);
    encoder->SetItem(exifItem);
  }
  encoder->SetEvents(host);
  Pixova::MetaDataItem frame(Pixova::ItemFrame);
  // The encoder gets its own shared copy of the picture, so the caller's bitmap is left untouched.
  frame.Set(std::make_shared<Pixova::BitmapData>(picture));
  encoder->SetItem(frame);
  encoder->Detach();
}

}  // namespace thumbnails
