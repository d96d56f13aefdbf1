#pragma once

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

// Decodes type-0 WBMP (one bit per pixel, black 0 and white 1) by the library's own code.
class WbmpFrameDecoder final : public IFrameDecoderImpl {
 public:
  using IFrameDecoderImpl::IFrameDecoderImpl;

  FileFormat GetFormat() const override { return FileFormatWbmp; }

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;

 private:
  void InitializeWbmp();
  // A multi-byte integer: 7 bits a byte, most significant first, continued while the
  // top bit is set; values beyond 32 bits raise MediaCorruptedException.
  std::uint32_t ReadMultiByteInteger();

  std::uint64_t data_offset_ = 0;
};

}  // namespace Pixova
