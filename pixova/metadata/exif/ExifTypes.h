#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace Pixova {

// The five directories of an EXIF block.
enum class ExifIfd : std::uint32_t {
  Primary = 0,
  Thumbnail = 1,
  Exif = 2,
  Gps = 3,
  Interoperability = 4,
};

constexpr std::uint32_t kExifIfdCount = 5;

// TIFF 6.0 / EXIF 2.2 entry types.
enum class ExifDataType : std::uint16_t {
  Byte = 1,
  Ascii = 2,
  Short = 3,
  Long = 4,
  Rational = 5,
  Undefined = 7,
  SLong = 9,
  SRational = 10,
};

enum class ExifByteOrder { LittleEndian, BigEndian };

struct UnsignedRational {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;
  bool operator==(const UnsignedRational&) const = default;
};

struct Rational {
  std::int32_t numerator = 0;
  std::int32_t denominator = 0;
  bool operator==(const Rational&) const = default;
};

// One directory entry. `data` holds count elements in host byte order; a rational is two
// consecutive 32-bit words.
struct ExifEntry {
  ExifDataType type = ExifDataType::Byte;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> data;

  // Value i of an integer entry (BYTE, UNDEFINED, SHORT, LONG, SLONG), 0 past the end.
  std::uint32_t UnsignedAt(std::size_t i) const {
    switch (type) {
      case ExifDataType::Short:
        return Word<std::uint16_t>(i * 2);
      case ExifDataType::Long:
      case ExifDataType::SLong:
        return Word<std::uint32_t>(i * 4);
      default:
        return i < data.size() ? data[i] : 0;
    }
  }
  UnsignedRational RationalAt(std::size_t i) const {
    return {Word<std::uint32_t>(i * 8), Word<std::uint32_t>(i * 8 + 4)};
  }
  Rational SignedRationalAt(std::size_t i) const {
    return {Word<std::int32_t>(i * 8), Word<std::int32_t>(i * 8 + 4)};
  }
  // ASCII data up to its first terminating 0.
  std::string_view Text() const {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    return text.substr(0, text.find('\0'));
  }

  template <class T>
  T Word(std::size_t byteOffset) const {
    T value{};
    if (byteOffset + sizeof(T) <= data.size()) std::memcpy(&value, &data[byteOffset], sizeof(T));
    return value;
  }
};

}  // namespace Pixova
