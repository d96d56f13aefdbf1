#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/heif/HeifMetaData.h"

namespace Pixova {

// AVIF files: HEIF files of AV1-coded pictures, read through the same decoder as HEIF.
class AvifMetaData final : public HeifMetaData {
 public:
  AvifMetaData() : HeifMetaData(FileFormatAvif) {}

  // The codec table's test: a `ftyp` box with the brand of an AVIF picture or sequence.
  static bool Recognize(com::IStream* stream);
  static bool IsAvifBrand(const std::vector<std::uint32_t>& brands);
};

}  // namespace Pixova
