#pragma once

#include "pixova/transforms/CombineTransform.h"

namespace Pixova {

// Draws the source into a destination rectangle of any size: scales it when the sizes
// differ, clips what falls outside the destination, then combines like CombineTransform.
class CombineBitmapDataTransform final : public CombineTransform {
 public:
  // -1: the source rectangle's own size.
  void SetDestinationWidth(std::int32_t width) { destination_width_ = width; }
  void SetDestinationHeight(std::int32_t height) { destination_height_ = height; }
  void SetInterpolationMode(std::int32_t mode);

 protected:
  void ApplyTransformInternal() override;

 private:
  std::int32_t destination_width_ = -1;
  std::int32_t destination_height_ = -1;
  std::int32_t interpolation_mode_ = InterpolationModeLowQuality;
};

}  // namespace Pixova
