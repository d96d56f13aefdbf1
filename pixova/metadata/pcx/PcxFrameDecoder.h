#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes PCX (ZSoft run-length data) by the library's own code, one row at a time:
// 1, 2, 4 and 8 bits on one plane, 2 to 4 planes of 1 bit, and 24-bit colour as three
// planes of 8 bits.
class PcxFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  FileFormat GetFormat() const override { return FileFormatPcx; }

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  static constexpr std::uint32_t kHeaderSize = 128;

  PixelFormat GetPcxPixelFormat() const;
  void ReadPalette(const std::uint8_t* header);
  // Decodes the next `count` bytes of run-length data.
  void DecodeBytes(std::uint8_t* out, std::size_t count);
  void AssembleRow(const std::uint8_t* planes, std::uint8_t* out) const;

  std::uint32_t bits_ = 0;
  std::uint32_t planes_ = 0;
  std::uint32_t bytes_per_line_ = 0;
  // What is left of a run that crossed a row end, and the bytes still to come.
  std::uint32_t run_left_ = 0;
  std::uint8_t run_value_ = 0;
  std::uint64_t bytes_left_ = 0;
};

}  // namespace Pixova
