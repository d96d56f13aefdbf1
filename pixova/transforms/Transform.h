#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/transforms/InterpolationMode.h"

namespace Pixova {

// A rectangle given by two inclusive corners.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int64_t Width() const { return std::int64_t{right} - left + 1; }
  std::int64_t Height() const { return std::int64_t{bottom} - top + 1; }
  bool operator==(const Rect&) const = default;
};

// Base of the bitmap-to-bitmap operations: checks the source and its rectangle, provides
// the destination (the caller's, or a new one), reports progress, and cleans up after a
// failure.
class Transform : public IInternalEventsHostImpl {
 public:
  virtual ~Transform() = default;

  // Writes into a new bitmap and returns it.
  std::unique_ptr<BitmapData> ApplyTransform(const BitmapData* source, const Rect* sourceRect);
  // Writes into the caller's bitmap; it may be partly written after a failure.
  void ApplyTransform(const BitmapData* source, const Rect* sourceRect, BitmapData& destination);

  // Resolves the default, low and high quality interpolation modes for `format`; for
  // InterpolationModeHighQuality flag A selects Lanczos 3 and flag B the 3 x 3 anisotropic
  // mode.
  static std::int32_t ValidateInterpolationMode(std::int32_t mode, PixelFormat format, bool flagA,
                                                bool flagB);

 protected:
  virtual void ApplyTransformInternal() = 0;
  virtual bool IsFormatAccepted(PixelFormat format) const { return format != 0; }
  virtual void Reset() {}
  // The source's size; zero widths and heights are refused.
  virtual void ValidateSource(const BitmapData& source) const;
  virtual void AttachToBitmaps(const BitmapData& source, const Rect* sourceRect);
  virtual void Cleanup();
  // Gives the destination this size and format, the source's resolutions and, when the
  // formats are equal, its palette and colour profile.
  virtual void CreateDestination(std::uint32_t width, std::uint32_t height, PixelFormat format);

  // Raises NotInitializedException without a source or a destination.
  void CheckBitmaps() const;
  // Whether the destination is emptied before the transform runs (not when drawing on it).
  virtual bool EmptiesDestination() const { return true; }
  bool IsWholeSource(const Rect* rect) const;

  const BitmapData* source_ = nullptr;
  BitmapData* destination_ = nullptr;
  Rect source_rect_;

 private:
  void Run(const BitmapData* source, const Rect* sourceRect);

  std::unique_ptr<BitmapData> created_;
};

}  // namespace Pixova
