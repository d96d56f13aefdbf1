#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// The rows of one channel of a Photoshop image, read top-down one at a time: raw rows of
// a fixed size, or PackBits rows whose packed sizes come from the file's count table.
class PsdChannelRows final {
 public:
  static PsdChannelRows Raw(std::uint64_t start, std::uint32_t rowBytes);
  static PsdChannelRows Packed(std::uint64_t start, std::vector<std::uint16_t> packedSizes,
                               std::uint32_t rowBytes);

  // Starts again at the first row.
  void Rewind();
  // Reads the next row into `out` (rowBytes bytes). Packed data that does not make
  // exactly one row raises MediaCorruptedException.
  void ReadRow(Reader& reader, std::uint8_t* out);

 private:
  PsdChannelRows(std::uint64_t start, std::vector<std::uint16_t> packedSizes,
                 std::uint32_t rowBytes, bool packed);
  void UnpackBits(Reader& reader, std::uint32_t packedSize, std::uint8_t* out) const;

  std::uint64_t start_;
  std::vector<std::uint16_t> packed_sizes_;
  std::uint32_t row_bytes_;
  bool packed_;
  std::uint64_t next_offset_;
  std::size_t next_row_ = 0;
};

}  // namespace Pixova
