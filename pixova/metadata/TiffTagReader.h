#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Pixova {

// Reads single values from the first directory (IFD0) of a TIFF structure such as an EXIF
// block. Every offset is checked against the block; anything out of place reads as absent.
class TiffTagReader final {
 public:
  explicit TiffTagReader(std::span<const std::uint8_t> data);

  bool IsValid() const { return ifd0_ != 0; }
  // A RATIONAL, SRATIONAL, SHORT or LONG value of `tag` as a double.
  std::optional<double> ReadNumber(std::uint16_t tag) const;

 private:
  std::uint16_t U16(std::size_t at) const;
  std::uint32_t U32(std::size_t at) const;

  std::span<const std::uint8_t> data_;
  bool little_endian_ = true;
  std::uint32_t ifd0_ = 0;
};

}  // namespace Pixova
