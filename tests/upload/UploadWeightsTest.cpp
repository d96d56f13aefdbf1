/*
 * Tests the upload weighting helpers. ComputeItemWeights gives each item a weight, by size or
 * equally, and the weights add up to one. CountPackages and PackageFileCount split items into
 * packages of a set number of files. PreparationShare gives the share of progress spent on
 * preparation, and stays within its limits.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "upload/UploadWeights.h"

namespace upload {
namespace {

TEST(UploadWeights, BySizeAddUpToOneAndAnEmptyFileWeighsNothing) {
  // 6ULL << 30 is far larger than the other sizes, so the test also checks that the sum stays at 1
  // when one item takes almost all the weight.
  const std::vector<std::uint64_t> sizes{0, 1000, 3000, 6ULL << 30};
  const auto weights = ComputeItemWeights(sizes, true);
  ASSERT_EQ(weights.size(), 4u);
  EXPECT_DOUBLE_EQ(weights[0], 0.0);
  // Weights are in proportion to size: the 3000-byte item weighs exactly three times the 1000-byte
  // item.
  EXPECT_DOUBLE_EQ(weights[2], 3 * weights[1]);
  EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0), 1.0, 1e-12);
}

TEST(UploadWeights, EqualWithoutSourceFilesOrWhenAllFilesAreEmpty) {
  const std::vector<std::uint64_t> sizes{10, 20, 70, 100};
  // With false as the second argument, sizes are ignored and four items get 1/4 each.
  for (double w : ComputeItemWeights(sizes, false)) EXPECT_DOUBLE_EQ(w, 0.25);
  const std::vector<std::uint64_t> empty{0, 0};
  // When every size is 0 there is nothing to divide by, so the two items fall back to equal
  // halves.
  for (double w : ComputeItemWeights(empty, true)) EXPECT_DOUBLE_EQ(w, 0.5);
}

TEST(UploadWeights, PackagesSplitByFilesPerPackage) {
  const struct {
    std::size_t items;
    std::int32_t per;
    std::int32_t packages;
    std::vector<std::size_t> counts;
  } cases[] = {
      {5, kAllFilesInOnePackage, 1, {5}},
      {5, 2, 3, {2, 2, 1}},
      {4, 2, 2, {2, 2}},
      {1, 20000, 1, {1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountPackages(c.items, c.per), c.packages);
    std::vector<std::size_t> counts;
    // Each count moves `first` past the package just counted. For 5 items at 2 per package, first
    // goes 0, 2, 4, which gives counts 2, 2, 1.
    for (std::size_t first = 0; first < c.items; first += counts.back()) {
      counts.push_back(PackageFileCount(c.items, first, c.per));
    }
    EXPECT_EQ(counts, c.counts) << c.items << " per " << c.per;
  }
  // A first index at or past the item count gives an empty package.
  EXPECT_EQ(PackageFileCount(3, 3, 2), 0u);
}

TEST(UploadWeights, PreparationShareStaysWithinItsLimits) {
  // With no bytes the result is the lower limit, 0.01. The other cases show the result is a
  // multiple of the second argument, between 0.01 and 0.5.
  EXPECT_DOUBLE_EQ(PreparationShare(0, 0.1), 0.01);
  EXPECT_DOUBLE_EQ(PreparationShare(100, 0.1), 0.5);        // small files: mostly preparation
  EXPECT_DOUBLE_EQ(PreparationShare(100000, 0.1), 0.5);     // 5 x 0.1
  EXPECT_DOUBLE_EQ(PreparationShare(1000000, 0.1), 0.1);    // round(0.5) = 1
  EXPECT_DOUBLE_EQ(PreparationShare(10000000, 0.1), 0.01);  // round(0.05) = 0
}

}  // namespace
}  // namespace upload
