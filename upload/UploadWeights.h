#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace upload {

// `FilesPerOnePackageCount` as the control stores it when it means "all in one package".
constexpr std::int32_t kAllFilesInOnePackage = -1;

// Each item's share of a session's progress, adding up to 1: by file size when the source
// files are sent, otherwise equal. Equal as well when every file is empty.
std::vector<double> ComputeItemWeights(std::span<const std::uint64_t> sizes, bool bySize);

// The number of packages for `items` files of at most `filesPerPackage` each.
std::int32_t CountPackages(std::size_t items, std::int32_t filesPerPackage);

// The number of files in the package that starts at `first`.
std::size_t PackageFileCount(std::size_t items, std::size_t first, std::int32_t filesPerPackage);

// The part of an item's weight spent preparing it (the rest is spent sending it), from
// its size and the running ratio of preparation time to session time; 0.01..0.5.
double PreparationShare(std::uint64_t size, double preparationRatio);

}  // namespace upload
