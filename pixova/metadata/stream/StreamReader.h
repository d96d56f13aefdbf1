#pragma once

#include <vector>

#include "pixova/metadata/stream/Reader.h"
#include "platform/com/Unknown.h"

namespace Pixova {

// A Reader over a stream, through a buffer of a chosen size. The total size comes from the
// stream's Stat, or by reading the stream to its end when Stat cannot tell.
class StreamReader final : public Reader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 4096;

  StreamReader(com::IStream* stream, std::size_t bufferSize = kDefaultBufferSize);

  com::IStream* GetStream() const { return stream_.Get(); }

 private:
  void Fill(std::uint64_t offset) override;
  std::size_t ReadThrough(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
  // Reads up to `count` bytes from `offset` into `out`; a stream that ends sooner lowers the
  // total size.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count);
  void MeasureStream();

  com::ComPtr<com::IStream> stream_;
  std::vector<std::uint8_t> buffer_;
};

// A Reader over a block of memory that stays owned by the caller.
class MemoryReader final : public Reader {
 public:
  MemoryReader(const std::uint8_t* data, std::size_t size);

 private:
  void Fill(std::uint64_t offset) override;
};

}  // namespace Pixova
