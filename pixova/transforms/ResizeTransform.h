#pragma once

#include <optional>
#include <vector>

#include "pixova/transforms/Transform.h"

namespace Pixova {

// Scales a whole bitmap to an exact size with one of the interpolation modes of
// InterpolationMode.h: nearest neighbour, bilinear (trilinear is bilinear here, without a
// crop), anisotropic with 2 x 2 or 3 x 3 samples, the separable filters from
// InterpolationModeHermite to InterpolationModeMitchell, and indexed pictures through their
// gray levels. The default, low and high quality modes are resolved first by
// ValidateInterpolationMode. An optional crop rectangle, in the coordinates of the scaled
// picture, limits what is produced.
class ResizeTransform final : public Transform {
 public:
  void SetWidth(std::uint32_t width);
  void SetHeight(std::uint32_t height);
  void SetInterpolationMode(std::int32_t mode);
  void SetCropRectangle(const std::optional<Rect>& rectangle) { crop_ = rectangle; }

  // The separable filter `mode` (IsFilterInterpolationMode) at x.
  static float Filter(std::int32_t mode, float x);

 protected:
  void AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) override;
  void ApplyTransformInternal() override;

 private:
  struct Contribution {
    std::uint32_t index;
    std::int32_t weight;
  };
  struct ContributionList {
    std::vector<Contribution> items;
    std::int64_t weightSum = 0;
  };

  void Nearest(const Rect& output);
  void Bilinear(const Rect& output);
  void Anisotropic(const Rect& output, std::uint32_t n);
  void Filtered(const Rect& output, std::int32_t mode);
  void IndexedThroughGray(const Rect& output);
  std::vector<ContributionList> Contributions(std::int32_t mode, std::uint32_t sourceSize,
                                              std::uint32_t targetSize, std::int64_t offset,
                                              std::uint32_t count);
  template <class Sample>
  void BilinearSamples(const Rect& output, std::uint32_t samplesPerPixel);
  template <class Sample>
  void AnisotropicSamples(const Rect& output, std::uint32_t n, std::uint32_t samplesPerPixel);
  template <class Sample>
  void FilteredSamples(const Rect& output, std::int32_t mode, std::uint32_t samplesPerPixel);

  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
  std::int32_t mode_ = InterpolationModeLowQuality;
  std::optional<Rect> crop_;
};

}  // namespace Pixova
