/*
 * Runs the shared sequence of every transform. ApplyTransform first fixes the destination: either
 * a new bitmap owned until it is returned, or the caller's. Run then resets state, checks the
 * source, attaches the bitmaps and rectangle, and calls the subclass's ApplyTransformInternal. Any
 * exception triggers Cleanup before being rethrown through PassLibraryExceptions.
 * ValidateInterpolationMode turns quality presets into concrete modes. CreateDestination copies
 * resolutions, and the palette and profile when formats match.
 */
#include "pixova/transforms/Transform.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/PackedPixels.h"

namespace Pixova {

std::int32_t Transform::ValidateInterpolationMode(std::int32_t mode, PixelFormat format, bool flagA,
                                                  bool flagB) {
  // Any mode numbered above InterpolationModeHighQuality is returned unchanged, so only preset
  // values reach the checks below.
  if (mode > InterpolationModeHighQuality) return mode;
  // Formats with five-bit channels get nearest neighbour whatever preset was asked for.
  if (HasFiveBitChannels(format)) return InterpolationModeNearestNeighbor;
  switch (mode) {
    case InterpolationModeDefault:
      return InterpolationModeNearestNeighbor;
    case InterpolationModeLowQuality:
      return IsIndexedPixelFormat(format) ? InterpolationModeIndexedThroughGray
                                          : InterpolationModeBilinear;
    // Every other preset value, InterpolationModeHighQuality included, lands here.
    default:
      if (IsIndexedPixelFormat(format)) return InterpolationModeIndexedThroughGray;
      return flagA   ? InterpolationModeLanczos3
             : flagB ? InterpolationModeAnisotropic3x3
                     : InterpolationModeBilinear;
  }
}

std::unique_ptr<BitmapData> Transform::ApplyTransform(const BitmapData* source,
                                                      const Rect* sourceRect) {
  // created_ owns the new bitmap during the run so Cleanup can discard it on failure. destination_
  // is cleared before ownership moves out so no dangling pointer remains.
  created_ = std::make_unique<BitmapData>();
  destination_ = created_.get();
  Run(source, sourceRect);
  destination_ = nullptr;
  return std::move(created_);
}

void Transform::ApplyTransform(const BitmapData* source, const Rect* sourceRect,
                               BitmapData& destination) {
  // With created_ empty, Cleanup leaves the caller's bitmap and destination_ alone, so a failed
  // run can leave it partly written.
  created_.reset();
  destination_ = &destination;
  Run(source, sourceRect);
}

void Transform::Run(const BitmapData* source, const Rect* sourceRect) {
  PassLibraryExceptions([&] {
    try {
      Reset();
      if (source == nullptr) Raise(ArgumentNullPointerException(u"source bitmap data"));
      // This identity check relies on destination_ having been set before Run.
      if (source == destination_) {
        Raise(UnexpectedException(
            u"Inplace effects are not supported. Source and destination bitmaps cannot be the "
            u"same."));
      }
      if (!IsFormatAccepted(source->GetPixelFormat())) {
        Raise(UnsupportedPixelFormatException());
      }
      ValidateSource(*source);
      AttachToBitmaps(*source, sourceRect);
      ApplyTransformInternal();
    } catch (...) {
      Cleanup();
      throw;
    }
  });
}

void Transform::ValidateSource(const BitmapData& source) const {
  if (source.GetWidth() == 0) {
    Raise(ArgumentException(u"source bitmap data", u"Source width cannot be zero"));
  }
  if (source.GetHeight() == 0) {
    Raise(ArgumentException(u"source bitmap data", u"Source height cannot be zero"));
  }
}

// A null rectangle means the whole source; source_ must already be attached.
bool Transform::IsWholeSource(const Rect* rect) const {
  return rect == nullptr ||
         (rect->left == 0 && rect->top == 0 && rect->Width() == source_->GetWidth() &&
          rect->Height() == source_->GetHeight());
}

void Transform::AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) {
  source_ = &source;
  // Corners are inclusive, so a 640×480 source gives 0, 0, 639, 479. ValidateSource has already
  // refused zero sizes, so the minus one cannot wrap.
  Rect rect{0, 0, static_cast<std::int32_t>(source.GetWidth() - 1),
            static_cast<std::int32_t>(source.GetHeight() - 1)};
  if (sourceRect != nullptr) {
    rect = *sourceRect;
    // Widening to 64 bits makes the comparison with the unsigned width signed, so negative
    // coordinates are caught by the first tests instead of converting.
    if (rect.left < 0 || rect.top < 0 || rect.right >= std::int64_t{source.GetWidth()} ||
        rect.bottom >= std::int64_t{source.GetHeight()}) {
      Raise(ArgumentOutOfRangeException(
          u"source rectangle",
          u"Coordinates of all points of the rectangle must be inside source image."));
    }
    if (rect.left > rect.right) {
      Raise(ArgumentException(u"source rectangle",
                              u"Incorrect rectangle has been specified. Left coordinate cannot be "
                              u"greater than right."));
    }
    if (rect.top > rect.bottom) {
      Raise(ArgumentException(u"source rectangle",
                              u"Incorrect rectangle has been specified. Top coordinate cannot be "
                              u"greater than bottom."));
    }
  }
  source_rect_ = rect;
  // The destination is emptied only after the rectangle has passed every check.
  if (EmptiesDestination()) destination_->Empty();
}

void Transform::Cleanup() {
  // Only a bitmap this object created is discarded.
  if (created_) {
    created_.reset();
    destination_ = nullptr;
  }
}

void Transform::CheckBitmaps() const {
  if (source_ == nullptr) Raise(NotInitializedException(u"source bitmap data"));
  if (destination_ == nullptr) Raise(NotInitializedException(u"destination bitmap data"));
}

void Transform::CreateDestination(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  // Palette and profile are copied only when the destination format equals the source's; otherwise
  // Create gets no colour map.
  const bool sameFormat = format == source_->GetPixelFormat();
  destination_->Create(width, height, format, sameFormat ? source_->GetColorMap() : nullptr);
  destination_->SetHorizontalResolution(source_->GetHorizontalResolution());
  destination_->SetVerticalResolution(source_->GetVerticalResolution());
  if (sameFormat && !source_->GetProfileName().empty()) {
    destination_->SetProfileName(source_->GetProfileName().c_str());
  }
}

}  // namespace Pixova
