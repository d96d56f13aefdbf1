/*
 * Sorts files into HEIC or general HEIF for HeifMetaData by the brands of their `ftyp` box. The
 * two tests exclude each other, and both turn down any file that AvifMetaData::IsAvifBrand
 * accepts.
 */
#include "pixova/metadata/heif/HeifMetaData.h"

#include "pixova/metadata/avif/AvifMetaData.h"
#include "pixova/metadata/heif/FileTypeBrands.h"

namespace Pixova {
namespace {

bool IsHeicBrand(const std::vector<std::uint32_t>& brands) {
  return HasAnyBrand(brands, {FourCc("heic"), FourCc("heix"), FourCc("hevc"), FourCc("heim"),
                              FourCc("heis"), FourCc("hevm")});
}

}  // namespace

bool HeifMetaData::RecognizeHeic(com::IStream* stream) {
  const std::vector<std::uint32_t> brands = ReadFileTypeBrands(stream);
  return IsHeicBrand(brands) && !AvifMetaData::IsAvifBrand(brands);
}

bool HeifMetaData::RecognizeHeif(com::IStream* stream) {
  const std::vector<std::uint32_t> brands = ReadFileTypeBrands(stream);
  // A file listing both mif1 and heic counts as HEIC only, so one file never matches both tests.
  return HasAnyBrand(brands, {FourCc("mif1"), FourCc("msf1")}) && !IsHeicBrand(brands) &&
         !AvifMetaData::IsAvifBrand(brands);
}

}  // namespace Pixova
