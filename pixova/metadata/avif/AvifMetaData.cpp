/*
 * Recognizes AVIF by the brands in the file-type box: a still-picture brand or a sequence brand is
 * enough.
 */
#include "pixova/metadata/avif/AvifMetaData.h"

#include "pixova/metadata/heif/FileTypeBrands.h"

namespace Pixova {

bool AvifMetaData::Recognize(com::IStream* stream) {
  return IsAvifBrand(ReadFileTypeBrands(stream));
}

bool AvifMetaData::IsAvifBrand(const std::vector<std::uint32_t>& brands) {
  return HasAnyBrand(brands, {FourCc("avif"), FourCc("avis")});
}

}  // namespace Pixova
