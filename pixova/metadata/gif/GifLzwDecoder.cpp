/*
 * Decodes one GIF image's LZW code stream into palette indexes, pulling data sub-blocks on demand
 * through the NextBlock callback. NextCode packs bytes least significant bit first into a bit
 * buffer. Read turns each code into its string on a stack and drains the stack into the output, so
 * a string can be split across calls of Read. The table, code width and previous code persist
 * between calls and are reset only by a clear code.
 */
#include "pixova/metadata/gif/GifLzwDecoder.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

GifLzwDecoder::GifLzwDecoder(int minimumCodeSize, NextBlock nextBlock)
    : next_block_(std::move(nextBlock)) {
  if (!IsValidMinimumCodeSize(minimumCodeSize)) Raise(MediaCorruptedException());
  minimum_code_size_ = minimumCodeSize;
  // Example: a size of 8 gives clear code 256, end code 257, first free code 258 and 9-bit codes.
  clear_code_ = 1 << minimumCodeSize;
  // Literals above 255 (sizes 9 to 11) get no entries, since Read rejects them.
  for (int code = 0; code < std::min(clear_code_, kLiteralLimit); ++code) {
    suffix_[code] = static_cast<std::uint8_t>(code);
    first_[code] = static_cast<std::uint8_t>(code);
  }
  Reset();
}

void GifLzwDecoder::Reset() {
  code_bits_ = minimum_code_size_ + 1;  // room for the clear and end codes
  next_code_ = clear_code_ + 2;
  previous_ = kNoCode;
}

int GifLzwDecoder::NextCode() {
  while (bit_count_ < code_bits_) {
    if (block_.empty()) {
      // Once the callback has returned an empty span, it is not asked again.
      block_ = ended_ ? std::span<const std::uint8_t>() : next_block_();
      if (block_.empty()) {
        ended_ = true;
        return kNoCode;
      }
    }
    // Example: with 9-bit codes, one byte gives only 8 bits, so a second byte is shifted in above
    // them at bit 8.
    bit_buffer_ |= std::uint32_t{block_.front()} << bit_count_;
    block_ = block_.subspan(1);
    bit_count_ += 8;
  }
  const int code = static_cast<int>(bit_buffer_ & ((1u << code_bits_) - 1));
  bit_buffer_ >>= code_bits_;
  bit_count_ -= code_bits_;
  return code;
}

void GifLzwDecoder::PushString(int code) {
  // A string is at most as long as the table, so the stack cannot overflow.
  while (code >= clear_code_) {
    stack_[stack_size_++] = suffix_[code];
    code = prefix_[code];
  }
  stack_[stack_size_++] = static_cast<std::uint8_t>(code);
}

void GifLzwDecoder::Read(std::uint8_t* pixels, std::size_t count) {
  const int end_code = clear_code_ + 1;
  while (count > 0) {
    if (stack_size_ > 0) {
      *pixels++ = stack_[--stack_size_];
      --count;
      continue;
    }
    const int code = NextCode();
    // An end code, or data that runs out while pixels are still wanted, means the image is cut
    // short.
    if (code == kNoCode || code == end_code) Raise(MediaCorruptedException());
    if (code == clear_code_) {
      Reset();
      continue;
    }
    if (code < clear_code_ && code >= kLiteralLimit) Raise(MediaCorruptedException());
    if (previous_ == kNoCode) {
      // The first code after a clear must be a literal; nothing above the clear code is defined
      // yet.
      if (code > clear_code_) Raise(MediaCorruptedException());
      PushString(code);
      previous_ = code;
      continue;
    }
    std::uint8_t first = 0;
    if (code < next_code_) {
      first = first_[code];
      PushString(code);
    } else if (code == next_code_ && next_code_ < kTableSize) {
      // The code being defined: the previous string and its own first character.
      first = first_[previous_];
      stack_[stack_size_++] = first;
      PushString(previous_);
    } else {
      Raise(MediaCorruptedException());
    }
    // A full table stays as it is until a clear code comes.
    if (next_code_ < kTableSize) {
      prefix_[next_code_] = static_cast<std::uint16_t>(previous_);
      suffix_[next_code_] = first;
      first_[next_code_] = first_[previous_];
      ++next_code_;
      // Example: at 9 bits, next_code_ reaching 512 widens codes to 10 bits; widening stops at 12.
      if (next_code_ == (1 << code_bits_) && code_bits_ < kMaxCodeBits) ++code_bits_;
    }
    previous_ = code;
  }
}

}  // namespace Pixova
