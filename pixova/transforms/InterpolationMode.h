#pragma once

#include <cstdint>

namespace Pixova {

// How ResizeTransform (and a thumbnail decoded at a reduced size) computes a pixel of the
// scaled picture. The first three are resolved by Transform::ValidateInterpolationMode.
enum InterpolationMode : std::int32_t {
  InterpolationModeDefault = 0,      // nearest neighbour
  InterpolationModeLowQuality = 1,   // bilinear; indexed pictures through their gray levels
  InterpolationModeHighQuality = 2,  // Lanczos 3; indexed pictures through their gray levels
  InterpolationModeNearestNeighbor = 3,
  InterpolationModeBilinear = 4,
  InterpolationModeTrilinear = 5,  // bilinear here, without a crop rectangle
  InterpolationModeAnisotropic2x2 = 6,
  InterpolationModeAnisotropic3x3 = 7,
  // The separable filters (ResizeTransform::Filter).
  InterpolationModeHermite = 8,
  InterpolationModeBox = 9,
  InterpolationModeTriangle = 10,
  InterpolationModeBell = 11,
  InterpolationModeBSpline = 12,
  InterpolationModeLanczos3 = 13,
  InterpolationModeMitchell = 14,
  InterpolationModeIndexedThroughGray = 15,  // indexed pictures only
};

inline bool IsFilterInterpolationMode(std::int32_t mode) {
  return mode >= InterpolationModeHermite && mode <= InterpolationModeMitchell;
}

}  // namespace Pixova
