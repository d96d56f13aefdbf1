#pragma once

#include "pixova/transforms/PerChannelItem.h"
#include "pixova/transforms/Transform.h"

namespace Pixova {

// Draws a source rectangle onto an existing destination at (x, y), unscaled, mixing the two
// by a combine mode (0 copy, 1 alpha blending, 2-21 blend functions) and an opacity.
class CombineTransform : public Transform {
 public:
  static constexpr std::int32_t kCombineModeCopy = 0;
  static constexpr std::int32_t kCombineModeAlphaBlend = 1;

  void SetCombineMode(std::int32_t mode);
  std::int32_t GetCombineMode() const { return mode_; }
  // 0 to 1; outside raises ArgumentOutOfRangeException ("Opacity").
  void SetAlpha(double opacity);
  double GetAlpha() const { return opacity_; }
  void SetX(std::int32_t x) { x_ = x; }
  void SetY(std::int32_t y) { y_ = y; }
  PerChannelItem& Channels() { return channels_; }

  // Raises for source and destination formats this mode cannot combine.
  void ValidateCombineParameters(PixelFormat source, PixelFormat destination) const;

 protected:
  void ValidateSource(const BitmapData& source) const override;
  bool EmptiesDestination() const override { return false; }
  void ApplyTransformInternal() override;

  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::int32_t mode_ = kCombineModeAlphaBlend;
  double opacity_ = 1.0;
  PerChannelItem channels_;

 private:
  void CombineIndexed();
  void CombinePixels();
};

}  // namespace Pixova
