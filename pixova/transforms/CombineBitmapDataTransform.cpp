/*
 * Scales and clips a source rectangle into the destination before combining. The visible part of
 * the destination rectangle is first worked out in destination pixels. A source of unchanged size
 * is combined directly from the matching part of the source. Otherwise ResizeTransform scales it
 * and crops it to that part, so that only visible pixels are produced. Both inner transforms share
 * this transform's events and time-out.
 */
#include "pixova/transforms/CombineBitmapDataTransform.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"
#include "pixova/transforms/ResizeTransform.h"

namespace Pixova {

void CombineBitmapDataTransform::SetInterpolationMode(std::int32_t mode) {
  // The accepted modes are the numbered range from InterpolationModeDefault to
  // InterpolationModeIndexedThroughGray.
  if (mode < InterpolationModeDefault || mode > InterpolationModeIndexedThroughGray) {
    Raise(ArgumentOutOfRangeException(u"InterpolationMode",
                                      u"Unsupported interpolation mode has been specified."));
  }
  interpolation_mode_ = mode;
}

void CombineBitmapDataTransform::ApplyTransformInternal() {
  CheckBitmaps();
  const std::int64_t sourceWidth = source_rect_.Width();
  const std::int64_t sourceHeight = source_rect_.Height();
  // A negative size, the default -1, means the source rectangle's own width or height.
  const std::int64_t w = destination_width_ < 0 ? sourceWidth : destination_width_;
  const std::int64_t h = destination_height_ < 0 ? sourceHeight : destination_height_;
  if (w == 0 || h == 0) {
    Raise(ArgumentOutOfRangeException(
        u"DestinationRectangle", u"All dimensions of the destination rectangle cannot be zero."));
  }
  // The visible part, in destination pixels.
  const std::int64_t left = std::max<std::int64_t>(x_, 0);
  const std::int64_t top = std::max<std::int64_t>(y_, 0);
  // For x_ = -10 and w = 100 on a 50-wide destination, left is 0 and right is min(90, 50) = 50.
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x_} + w, destination_->GetWidth());
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{y_} + h, destination_->GetHeight());
  if (left >= right || top >= bottom) {
    // When nothing is visible, progress is reported complete and the pixel formats are not
    // checked.
    BeginEvents(10);
    UpdateEvents(10);
    return;
  }
  // Formats are checked before any resize, so a refused pair costs no scaling.
  ValidateCombineParameters(source_->GetPixelFormat(), destination_->GetPixelFormat());

  CombineTransform combine;
  combine.SetEvents(GetEvents());
  combine.SetTimeOut(GetTimeOut());
  combine.SetCombineMode(mode_);
  combine.SetAlpha(opacity_);
  combine.Channels() = channels_;
  combine.SetX(static_cast<std::int32_t>(left));
  combine.SetY(static_cast<std::int32_t>(top));
  // Relative to the drawn rectangle, with right and bottom the last visible column and row; in the
  // example above, columns 10 to 59.
  const Rect visible{static_cast<std::int32_t>(left - x_), static_cast<std::int32_t>(top - y_),
                     static_cast<std::int32_t>(right - x_ - 1),
                     static_cast<std::int32_t>(bottom - y_ - 1)};

  if (w == sourceWidth && h == sourceHeight) {
    const Rect part{source_rect_.left + visible.left, source_rect_.top + visible.top,
                    source_rect_.left + visible.right, source_rect_.top + visible.bottom};
    // At unchanged size the visible part is taken straight from the source rectangle, offset by
    // its corner.
    combine.ApplyTransform(source_, &part, *destination_);
    return;
  }
  // Scale the source rectangle to w x h, producing only the visible part.
  BitmapData view;
  const BitmapData* scaled = source_;
  // A sub-rectangle is attached as a view so that the resize sees only that rectangle.
  if (!IsWholeSource(&source_rect_)) {
    view.AttachPartially(*source_, source_rect_.left, source_rect_.top, source_rect_.right,
                         source_rect_.bottom);
    scaled = &view;
  }
  const double sx = double(w) / sourceWidth;
  const double sy = double(h) / sourceHeight;
  ResizeTransform resize;
  resize.SetEvents(GetEvents());
  resize.SetTimeOut(GetTimeOut());
  // sx * sourceWidth rounds back to w, so the resize targets exactly w x h.
  resize.SetWidth(static_cast<std::uint32_t>(Round(sx * sourceWidth)));
  resize.SetHeight(static_cast<std::uint32_t>(Round(sy * sourceHeight)));
  resize.SetInterpolationMode(interpolation_mode_);
  resize.SetCropRectangle(visible);
  const std::unique_ptr<BitmapData> resized = resize.ApplyTransform(scaled, nullptr);
  // The resized bitmap is already the visible part, so it is combined whole at left, top.
  combine.ApplyTransform(resized.get(), nullptr, *destination_);
}

}  // namespace Pixova
