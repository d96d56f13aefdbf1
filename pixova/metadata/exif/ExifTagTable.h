#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

struct ExifTagInfo {
  ExifIfd ifd;
  std::uint16_t tag;
  ExifDataType type;    // the type the tag is written with
  std::uint32_t count;  // 0: any number of values
  std::u16string_view name;
};

// The EXIF 2.2 tags the library knows, with their directory, type, value count and key name.
class ExifTagTable final {
 public:
  // Bytes per value; an unknown type raises ArgumentException ("enType").
  static std::uint32_t TypeSize(ExifDataType type);
  static bool IsKnownType(std::uint16_t type);

  // The directory a bare tag id belongs to (the primary image for ids shared with the
  // thumbnail). Unknown ids raise ArgumentException ("enTag").
  static ExifIfd GetTagIfd(std::uint16_t tag);
  // Raises ArgumentException ("enIfd") for a directory outside 0-4 and ("enTag") for a tag
  // that directory does not hold.
  static const ExifTagInfo& GetTagInfoRef(std::uint16_t tag, ExifIfd ifd);
  // Null when unknown.
  static const ExifTagInfo* Find(std::uint16_t tag, ExifIfd ifd);
  // Case-insensitive; null when no tag has this name.
  static const ExifTagInfo* FindByName(std::u16string_view name);
  static void ValidateIfd(ExifIfd ifd);

  static std::span<const ExifTagInfo> All();
};

}  // namespace Pixova
