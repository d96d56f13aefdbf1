#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/com/Stream.h"

namespace com {

// A growable stream held in memory, the counterpart of a stream on global memory.
class MemoryStream final : public Object<IStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  // The bytes of a file read whole, answering Stat with the file's name as a file stream
  // would, so that what recognises a format by the name sees the same name.
  MemoryStream(std::vector<std::uint8_t> data, std::u16string name)
      : data_(std::move(data)), name_(std::move(name)) {}

  HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) override;
  HRESULT SetSize(std::uint64_t size) override;
  HRESULT Stat(StreamStat* stat, std::uint32_t flags) override;

  // A copy of the whole content, whatever the position.
  std::vector<std::uint8_t> Data() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> data_;
  std::u16string name_;
  std::size_t position_ = 0;
};

}  // namespace com
