#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Pixova {

// Walks the "8BIM" image resource blocks of Photoshop data: signature, 16-bit id, padded
// Pascal name, 32-bit length, data padded to an even length. Numbers are big-endian.
class AdobeResourceBlockIterator final {
 public:
  struct Block {
    std::uint16_t id;
    std::span<const std::uint8_t> data;
  };

  // Raises for null data, data shorter than the signature, or data not starting with it.
  explicit AdobeResourceBlockIterator(std::span<const std::uint8_t> data);

  // The next block, or none at the end. A block that runs past the data raises
  // ArgumentException ("pData").
  std::optional<Block> Next();

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace Pixova
