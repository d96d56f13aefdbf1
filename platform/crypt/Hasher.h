#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/Stream.h"

namespace crypto {

// Algorithm ids as the HashAlgorithm property names them.
enum class HashAlgorithm : std::uint32_t { Md2 = 0x8001, Md5 = 0x8003, Sha1 = 0x8004 };

// An incremental message digest.
class Hasher {
 public:
  // Null for an id that is not a HashAlgorithm.
  static std::unique_ptr<Hasher> Create(HashAlgorithm algorithm);
  virtual ~Hasher() = default;

  virtual void Update(std::span<const std::uint8_t> data) = 0;
  // The digest; the hasher is spent afterwards.
  virtual std::vector<std::uint8_t> Finish() = 0;
};

// The digest of a stream's whole content (rewound first, read in 4096-byte pieces);
// empty when the stream cannot be read.
std::vector<std::uint8_t> HashStream(com::IStream& stream, HashAlgorithm algorithm);

}  // namespace crypto
