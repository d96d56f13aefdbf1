#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/MemoryStream.h"

namespace testsupport {

// A source stream as an upload test needs it: its status may promise more bytes than it
// holds (as a file that shrank after its size was read), and its reads may wait until the
// test opens it (a copy held at its start).
class SourceStream final : public com::Object<com::IStream> {
 public:
  SourceStream(const std::string& data, std::uint64_t claimed, bool open = true)
      : data_(com::MakeObject<com::MemoryStream>(
            std::vector<std::uint8_t>(data.begin(), data.end()))),
        claimed_(claimed),
        open_(open) {}

  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  com::HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
    return data_->Read(buffer, count, done);
  }
  com::HRESULT Write(const void*, std::size_t, std::size_t*) override { return com::E_NOTIMPL; }
  com::HRESULT Seek(std::int64_t offset, com::SeekOrigin origin, std::uint64_t* position) override {
    return data_->Seek(offset, origin, position);
  }
  com::HRESULT SetSize(std::uint64_t) override { return com::E_NOTIMPL; }
  com::HRESULT Stat(com::StreamStat* stat, std::uint32_t) override {
    if (!stat) return com::STG_E_INVALIDPOINTER;
    stat->size = claimed_;
    return com::S_OK;
  }

 private:
  com::ComPtr<com::MemoryStream> data_;
  std::uint64_t claimed_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_;
};

}  // namespace testsupport
