#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace Pixova {

// Decodes the LZW data of one GIF image into pixel indexes. When the code table is full
// (4096 codes) it is kept as it is until the encoder sends a clear code: GIF89a allows an
// encoder to go on with the full table (a "deferred clear"), and browsers decode such files.
// Data that ends before the image does, a code that is not in the table yet, or a literal
// code that names no colour (above 255, possible with code sizes above 8) raises
// MediaCorruptedException.
class GifLzwDecoder final {
 public:
  static constexpr int kMaxCodeBits = 12;

  // The next data sub-block of the image, or an empty span after the last. A block is read
  // whole before the next one is asked for.
  using NextBlock = std::function<std::span<const std::uint8_t>()>;

  // Whether image data may start with this minimum code size: 2 to 8 for the colours, up to
  // 11 as some encoders write (its first codes are already 12 bits wide), 1 taken as written.
  static constexpr bool IsValidMinimumCodeSize(int size) {
    return size >= 1 && size < kMaxCodeBits;
  }

  // `minimumCodeSize` as the image data starts with it.
  GifLzwDecoder(int minimumCodeSize, NextBlock nextBlock);

  // The next `count` pixels of the image, in the order they were written.
  void Read(std::uint8_t* pixels, std::size_t count);

 private:
  static constexpr int kTableSize = 1 << kMaxCodeBits;
  static constexpr int kNoCode = -1;
  static constexpr int kLiteralLimit = 256;  // a pixel is one byte

  // The next code of the stream, or kNoCode when the data has ended.
  int NextCode();
  void Reset();
  // Puts the string of `code` on the output stack, last character first.
  void PushString(int code);

  NextBlock next_block_;
  std::span<const std::uint8_t> block_;
  std::uint32_t bit_buffer_ = 0;
  int bit_count_ = 0;

  int minimum_code_size_ = 0;
  int clear_code_ = 0;
  int code_bits_ = 0;
  int next_code_ = 0;
  int previous_ = kNoCode;
  bool ended_ = false;

  std::uint16_t prefix_[kTableSize] = {};
  std::uint8_t suffix_[kTableSize] = {};
  std::uint8_t first_[kTableSize] = {};  // the first character of each code's string
  std::uint8_t stack_[kTableSize] = {};
  int stack_size_ = 0;
};

}  // namespace Pixova
