/*
 * Drives frame decoding for a format-specific decoder. Attach binds a Reader and reads the file
 * header. Each Decode call checks the frame index, records whether a full bitmap, a thumbnail or a
 * caller's sink is wanted, and goes through Run, which selects the frame header and calls
 * DecodeFrameInternal. The decoder calls back CreateBitmapData once the frame size is known, and
 * SetScanline for each row, which routes the row to a thumbnailer, the sink or the bitmap. Run
 * clears the per-frame state after both success and failure.
 */
#include "pixova/metadata/IFrameDecoderImpl.h"

#include <cstring>
#include <string>

#include "pixova/Common/Library.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/transforms/IThumbnailCreator.h"

namespace Pixova {

IFrameDecoderImpl::IFrameDecoderImpl(IInternalEventsHostImpl& events) : events_(events) {}

IFrameDecoderImpl::~IFrameDecoderImpl() = default;

void IFrameDecoderImpl::Attach(Reader& reader) {
  // Drops the previous reader, target and thumbnailer before binding the new reader.
  Detach();
  reader_ = &reader;
  try {
    ReadHeader();
  } catch (...) {
    // A failed header leaves the object unattached, so GetReader raises until Attach succeeds.
    reader_ = nullptr;
    throw;
  }
}

void IFrameDecoderImpl::Detach() {
  reader_ = nullptr;
  target_.reset();
  thumbnailer_.reset();
}

Reader& IFrameDecoderImpl::GetReader() const {
  if (!reader_) Raise(NotInitializedException(u"IFrameDecoderImpl"));
  return *reader_;
}

void IFrameDecoderImpl::DecodeFrame(std::shared_ptr<BitmapData>& bitmap, std::uint32_t frameIndex) {
  if (frameIndex >= frame_count_) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  thumbnail_mode_ = false;
  Run(bitmap, frameIndex);
}

void IFrameDecoderImpl::DecodeFrameToThumbnail(std::uint32_t thumbnailWidth,
                                               std::uint32_t thumbnailHeight,
                                               std::shared_ptr<BitmapData>& bitmap,
                                               std::uint32_t frameIndex,
                                               std::int32_t interpolationMode) {
  // A zero in one dimension means fitting to the other only; only both zero is refused.
  if (thumbnailWidth == 0 && thumbnailHeight == 0) {
    Raise(ArgumentException(u"uintThumbnailWidth, uintThumbnailHeight",
                            u"uintThumbnailWidth or uintThumbnailHeight must be > 0"));
  }
  if (frameIndex >= frame_count_) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  thumbnail_mode_ = true;
  thumbnail_box_width_ = thumbnailWidth;
  thumbnail_box_height_ = thumbnailHeight;
  interpolation_mode_ = interpolationMode;
  Run(bitmap, frameIndex);
}

void IFrameDecoderImpl::DecodeFrameToSink(IScanlineSink& sink, BitmapData& header,
                                          std::uint32_t frameIndex) {
  if (frameIndex >= frame_count_) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  thumbnail_mode_ = false;
  sink_ = &sink;
  // The header object is the caller's; the shared pointer must not delete it.
  std::shared_ptr<BitmapData> target(&header, [](BitmapData*) {});
  try {
    Run(target, frameIndex);
  } catch (...) {
    // sink_ is cleared on failure as on success, so a later DecodeFrame writes to the bitmap and
    // not to this sink.
    sink_ = nullptr;
    throw;
  }
  sink_ = nullptr;
}

void IFrameDecoderImpl::Run(std::shared_ptr<BitmapData>& bitmap, std::uint32_t frameIndex) {
  // Called only for its check: it raises when no reader is attached.
  GetReader();
  const auto finish = [this] {
    thumbnailer_.reset();
    decoded_width_ = decoded_height_ = 0;
    decoded_format_ = 0;
    target_.reset();
    thumbnail_mode_ = false;
    Reset();
  };
  try {
    PassLibraryExceptions([&] {
      // A bitmap passed in is reused; otherwise a new one is made.
      target_ = bitmap ? bitmap : std::make_shared<BitmapData>();
      Reset();
      frame_index_ = frameIndex;
      SelectFrameHeader();
      events_.BeginEvents(height_);
      try {
        DecodeFrameInternal();
      } catch (const OutOfRangeException&) {
        // The data ended before the frame did.
        Raise(MediaCorruptedException());
      }
      // The caller's pointer changes only after the whole frame has decoded.
      bitmap = target_;
    });
  } catch (...) {
    // finish runs on both paths, so no thumbnailer, target, decoded size or thumbnail mode carries
    // into the next call.
    finish();
    throw;
  }
  finish();
}

bool IFrameDecoderImpl::GetExifData(ExifDataStorage* pData) const {
  if (!pData) Raise(ArgumentNullPointerException(u"pData"));
  // The storage is cleared first, so a false return always leaves it empty, whether no block
  // exists or parsing failed.
  pData->Data().Clear();
  const std::vector<std::uint8_t>* block = GetRawExifData();
  if (!block) return false;
  const bool parsed = CatchAll([&] { pData->Data().Initialize(*block); });
  if (!parsed) pData->Data().Clear();
  return parsed;
}

bool IFrameDecoderImpl::GetIptcData(IptcDataStorage* pData) const {
  if (!pData) Raise(ArgumentNullPointerException(u"pData"));
  pData->Clear();
  const std::vector<std::uint8_t>* block = GetRawIptcData();
  if (!block) return false;
  const bool parsed = CatchAll([&] { pData->Initialize(*block); });
  if (!parsed) pData->Clear();
  return parsed;
}

void IFrameDecoderImpl::CheckFrameSize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) Raise(MediaCorruptedException());
  const unsigned long long limit = GetMaxFramePixels();
  // The product is taken in 64 bits: 70000 x 70000 is 4.9 billion, which is beyond 32 bits.
  if (std::uint64_t{width} * height > limit) {
    Raise(OverflowException(u"The frame of " + com::Utf8ToUtf16(std::to_string(width)) + u" x " +
                            com::Utf8ToUtf16(std::to_string(height)) +
                            u" pixels exceeds the limit of " +
                            com::Utf8ToUtf16(std::to_string(limit)) + u" pixels."));
  }
}

BitmapData& IFrameDecoderImpl::CreateBitmapData() {
  CheckFrameSize(width_, height_);
  if (!target_) target_ = std::make_shared<BitmapData>();
  thumbnailer_.reset();
  if (thumbnail_mode_) {
    std::uint32_t width = thumbnail_box_width_;
    std::uint32_t height = thumbnail_box_height_;
    CalculateThumbnailDimensions(width_, height_, width, height);
    // Thumbnails are always Format32bppArgb and at least 1 x 1, even when the computed size rounds
    // down to 0.
    target_->Create(std::max(width, 1u), std::max(height, 1u), Format32bppArgb);
  } else if (sink_) {
    // Rows go to the sink, so the header gets only format and palette, with zero size.
    target_->Create(0, 0, pixel_format_, frame_palette_.get());
  } else {
    target_->Create(width_, height_, pixel_format_, frame_palette_.get());
  }
  return *target_;
}

std::uint32_t IFrameDecoderImpl::GetScaledDecodeMargin() const {
  return IThumbnailCreator::ScaledDecodeMargin(interpolation_mode_);
}

void IFrameDecoderImpl::SetDecodedSize(std::uint32_t width, std::uint32_t height) {
  decoded_width_ = width;
  decoded_height_ = height;
}

std::uint32_t IFrameDecoderImpl::SetScanline(std::uint32_t row, const std::uint8_t* bytes) {
  if (!target_) Raise(NotInitializedException(u"BitmapData"));
  // Rows are scaled only when the decoder reported a reduced size through SetDecodedSize;
  // otherwise they have the frame's full width.
  const bool scaled = thumbnail_mode_ && decoded_width_ != 0 && decoded_height_ != 0;
  const std::uint32_t rowWidth = scaled ? decoded_width_ : width_;
  const PixelFormat format =
      thumbnail_mode_ && decoded_format_ != 0 ? decoded_format_ : pixel_format_;
  const auto rowBytes =
      static_cast<std::uint32_t>((std::uint64_t{rowWidth} * GetPixelFormatSize(format) + 7) / 8);
  if (thumbnail_mode_) {
    if (!thumbnailer_) {
      // Created lazily on the first row, once the decoded size and format are final.
      thumbnailer_ = IThumbnailCreator::CreateThumbnailer(interpolation_mode_, rowWidth,
                                                          scaled ? decoded_height_ : height_,
                                                          format, GetPalette(), *target_);
    }
    thumbnailer_->AddScanline(row, bytes);
    return rowBytes;
  }
  if (sink_) {
    sink_->AddScanline(row, bytes);
    return rowBytes;
  }
  // Copies at most one stride, so a row longer than the bitmap's stride cannot run past it.
  std::memcpy(target_->GetScanlineRef(row), bytes, std::min(rowBytes, target_->GetStride()));
  return rowBytes;
}

void IFrameDecoderImpl::CalculateThumbnailDimensions(std::uint32_t imageWidth,
                                                     std::uint32_t imageHeight,
                                                     std::uint32_t& thumbnailWidth,
                                                     std::uint32_t& thumbnailHeight) {
  if (imageWidth == 0) Raise(ArgumentOutOfRangeException(u"uintImageWidth"));
  if (imageHeight == 0) Raise(ArgumentOutOfRangeException(u"uintImageHeight"));
  if (thumbnailWidth == 0 && thumbnailHeight == 0) {
    Raise(ArgumentOutOfRangeException(u"uintThumbWidth && uintThumbHeight"));
  }
  const double W = imageWidth, H = imageHeight;
  const std::uint32_t w = thumbnailWidth, h = thumbnailHeight;
  std::uint32_t width = imageWidth, height = imageHeight;
  // With both sides given, the image shrinks to fit the box with its aspect ratio kept and is
  // never enlarged. A 400 x 300 image in a 100 x 100 box gives 100 x 75. A 300 x 400 image first
  // gives 100 x 133, then 75 x 100.
  if (w > 0 && h > 0) {
    if (w < width) {
      width = w;
      height = std::max(1u, static_cast<std::uint32_t>(w / W * H));
    }
    if (h < height) {
      // Uses the already-narrowed width and height, so the second step keeps the ratio of the
      // first.
      width = std::max(1u, static_cast<std::uint32_t>(static_cast<double>(h) / height * width));
      height = h;
    }
  } else if (w == 0) {
    // With only the height given, the width follows the aspect ratio; a height at or above the
    // image's keeps the full size.
    if (h < imageHeight) {
      height = h;
      width = static_cast<std::uint32_t>(h / H * W);
    }
  } else if (w < imageWidth) {
    // With only the width given, the height is scaled the same way. These one-sided results may
    // round to 0, which CreateBitmapData raises to 1.
    width = w;
    height = static_cast<std::uint32_t>(w / W * H);
  }
  thumbnailWidth = width;
  thumbnailHeight = height;
}

}  // namespace Pixova
