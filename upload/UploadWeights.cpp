/*
 * Splits a session's progress among items and its files among packages: weights by size or equal,
 * package counts by ceiling division, and the preparing part of an item's weight.
 */
#include "upload/UploadWeights.h"

#include <algorithm>
#include <numeric>

#include "pixova/Utils/Round.h"

namespace upload {

std::vector<double> ComputeItemWeights(std::span<const std::uint64_t> sizes, bool bySize) {
  std::vector<double> weights(sizes.size(), 0.0);
  if (sizes.empty()) return weights;
  // Summed in floating point: a 64-bit sum of many large files could wrap.
  const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0,
                                       [](double sum, std::uint64_t size) { return sum + size; });
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Sizes 1 and 3 give 0.25 and 0.75 by size, or 0.5 each when equal.
    weights[i] = (bySize && total > 0) ? static_cast<double>(sizes[i]) / total
                                       : 1.0 / static_cast<double>(sizes.size());
  }
  return weights;
}

std::int32_t CountPackages(std::size_t items, std::int32_t filesPerPackage) {
  // A count below 1, such as kAllFilesInOnePackage, means one package. Otherwise the division
  // rounds up: 7 items at 3 per package give 3.
  if (filesPerPackage < 1) return 1;
  const std::size_t per = static_cast<std::size_t>(filesPerPackage);
  return static_cast<std::int32_t>((items + per - 1) / per);
}

std::size_t PackageFileCount(std::size_t items, std::size_t first, std::int32_t filesPerPackage) {
  if (first >= items) return 0;
  const std::size_t rest = items - first;
  if (filesPerPackage < 1) return rest;
  return std::min(rest, static_cast<std::size_t>(filesPerPackage));
}

double PreparationShare(std::uint64_t size, double preparationRatio) {
  double share = 0;
  // A 0 size keeps the share at 0, which the clamp lifts to 0.01. Smaller files get larger shares,
  // up to 0.5.
  if (size != 0) share = Pixova::Round(500000.0 / static_cast<double>(size)) * preparationRatio;
  return std::clamp(share, 0.01, 0.5);
}

}  // namespace upload
