#pragma once

#include <optional>
#include <vector>

#include "pixova/transforms/Transform.h"

namespace Pixova {

// Scales a whole bitmap to an exact size with one of the interpolation modes: 3 nearest,
// 4 bilinear, 5 trilinear (here bilinear, without crop), 6 and 7 anisotropic with 2 x 2
// and 3 x 3 samples, 8-14 separable filters (Hermite, box, triangle, bell, B-spline,
// Lanczos 3, Mitchell), 15 indexed pictures through their gray levels; 0-2 are resolved by
// ValidateInterpolationMode. An optional crop rectangle, in the coordinates of the scaled
// picture, limits what is produced.
class ResizeTransform final : public Transform {
 public:
  void SetWidth(std::uint32_t width);
  void SetHeight(std::uint32_t height);
  void SetInterpolationMode(std::int32_t mode);
  void SetCropRectangle(const std::optional<Rect>& rectangle) { crop_ = rectangle; }

  // The filter of modes 8-14 at x.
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
  std::int32_t mode_ = 1;
  std::optional<Rect> crop_;
};

}  // namespace Pixova
