#pragma once

#include <cstdint>
#include <string>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

class ExifData;

// The display text of an EXIF value: the named value where the tag has value names, else
// the values themselves.
class ExifValueFormatter final {
 public:
  static std::u16string Format(const ExifData& data, ExifIfd ifd, std::uint16_t tag,
                               const ExifEntry& entry);
  // Every value as a number, separated by blanks.
  static std::u16string Values(const ExifEntry& entry);

 private:
  // Value names of the primary and thumbnail directories; empty when the tag has none.
  static std::u16string TagToString(std::uint16_t tag, std::uint32_t value);
  static std::u16string Exif22TagsToString(std::uint16_t tag, const ExifEntry& entry);
  static std::u16string GpsTagToString(const ExifData& data, std::uint16_t tag,
                                       const ExifEntry& entry);
};

}  // namespace Pixova
