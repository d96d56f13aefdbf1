/*
 * Declares the MD2 hasher's state: a 48-byte working state whose first 16 bytes become the digest,
 * a 16-byte checksum, and a 16-byte buffer whose count, buffered_, stays below 16 between calls.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypt/Hasher.h"

namespace crypto {

// MD2 (RFC 1319), which current OpenSSL builds leave out.
class Md2 final : public Hasher {
 public:
  void Update(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> Finish() override;

 private:
  void Transform(const std::uint8_t* block);

  std::array<std::uint8_t, 48> state_{};
  std::array<std::uint8_t, 16> checksum_{};
  std::array<std::uint8_t, 16> buffer_{};
  std::size_t buffered_ = 0;
};

}  // namespace crypto
