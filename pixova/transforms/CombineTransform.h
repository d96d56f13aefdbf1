#pragma once

#include "pixova/transforms/PerChannelItem.h"
#include "pixova/transforms/Transform.h"

namespace Pixova {

// How CombineTransform mixes a source pixel into the destination: a copy, alpha blending, or
// one of the blend functions, each mixed in by the source's share (alpha times opacity).
enum CombineMode : std::int32_t {
  CombineModeCopy = 0,
  CombineModeAlphaBlend = 1,
  CombineMethodMultiply = 2,
  CombineMethodScreen = 3,
  CombineMethodOverlay = 4,
  CombineMethodDarken = 5,
  CombineMethodLighten = 6,
  CombineMethodColorDodge = 7,
  CombineMethodColorBurn = 8,
  CombineMethodHardLight = 9,
  CombineMethodSoftLight = 10,
  CombineMethodDifference = 11,
  CombineMethodTexturize = 12,
  // The four that work on whole colours (RGB destinations only).
  CombineMethodColor = 13,
  CombineMethodHue = 14,
  CombineMethodSaturation = 15,
  CombineMethodLuminosity = 16,
  CombineMethodExclusion = 17,
  CombineMethodAdd = 18,
  CombineMethodSubtract = 19,
  CombineMethodAverage = 20,
  CombineMethodNegation = 21,
};

// Draws a source rectangle onto an existing destination at (x, y), unscaled, mixing the two
// by a CombineMode and an opacity.
class CombineTransform : public Transform {
 public:
  // A CombineMode; other numbers raise ArgumentOutOfRangeException ("CombineMode").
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
  std::int32_t mode_ = CombineModeAlphaBlend;
  double opacity_ = 1.0;
  PerChannelItem channels_;

 private:
  void CombineIndexed();
  void CombinePixels();
};

}  // namespace Pixova
