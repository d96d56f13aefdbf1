/*
 * Computes MD2 incrementally: Update gathers bytes into 16-byte blocks, Transform mixes each block
 * into a 48-byte state and a running checksum, and Finish pads, hashes the checksum as a last
 * block and returns the first 16 state bytes.
 */
#include "platform/crypt/Md2.h"

#include <cstring>

namespace crypto {

namespace {

// The permutation of 0..255 built from the digits of pi (RFC 1319, section 3.2).
constexpr std::uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20,
};

constexpr std::size_t kBlock = 16;

}  // namespace

void Md2::Transform(const std::uint8_t* block) {
  for (std::size_t j = 0; j < kBlock; ++j) {
    // Bytes 16 to 31 receive the block and bytes 32 to 47 the block XORed with the current state
    // in bytes 0 to 15.
    state_[16 + j] = block[j];
    state_[32 + j] = static_cast<std::uint8_t>(state_[16 + j] ^ state_[j]);
  }
  std::uint8_t t = 0;
  // t carries from byte to byte and across all 18 rounds, with the round number added mod 256
  // after each pass.
  for (std::size_t round = 0; round < 18; ++round) {
    for (std::uint8_t& byte : state_) {
      byte ^= kPiSubst[t];
      t = byte;
    }
    t = static_cast<std::uint8_t>(t + round);
  }
  // The checksum chain starts from the previous block's last checksum byte, linking consecutive
  // blocks.
  std::uint8_t last = checksum_[kBlock - 1];
  for (std::size_t j = 0; j < kBlock; ++j) {
    checksum_[j] ^= kPiSubst[block[j] ^ last];
    last = checksum_[j];
  }
}

void Md2::Update(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    // Only what fills the buffer is taken, so 40 bytes on an empty buffer run two blocks and leave
    // 8 bytes buffered.
    const std::size_t take = std::min(kBlock - buffered_, data.size());
    std::memcpy(buffer_.data() + buffered_, data.data(), take);
    buffered_ += take;
    data = data.subspan(take);
    if (buffered_ == kBlock) {
      Transform(buffer_.data());
      buffered_ = 0;
    }
  }
}

std::vector<std::uint8_t> Md2::Finish() {
  // The pad value equals the pad length, from 1 to 16: with 13 bytes buffered three bytes of 3 are
  // added; with none, a whole block of sixteen 16s.
  const std::uint8_t pad = static_cast<std::uint8_t>(kBlock - buffered_);
  std::array<std::uint8_t, kBlock> padding;
  padding.fill(pad);
  Update(std::span(padding.data(), pad));
  // Padding always ends on a block boundary, so the 16-byte checksum forms exactly one final
  // block.
  const auto checksum = checksum_;
  Update(checksum);
  return {state_.begin(), state_.begin() + kBlock};
}

}  // namespace crypto
