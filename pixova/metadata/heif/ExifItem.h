#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Pixova {

// The EXIF block, from its TIFF header on, of the `Exif` item of a HEIF or AVIF file. The item
// starts with the offset of the TIFF header from the end of that 4-byte field; an item handed
// out from its TIFF header on already (some versions of libavif do) is taken as it is. Empty
// when the offset points beyond the item.
std::vector<std::uint8_t> ExifBlockOfItem(std::span<const std::uint8_t> item);

}  // namespace Pixova
