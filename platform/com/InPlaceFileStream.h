#pragma once

#include <string>

#include "platform/com/Stream.h"

namespace com {

// Maps an errno value onto the storage error the stream interface reports.
HRESULT StorageErrorFromErrno(int error);

// A stream on a file path that writes in place (what is written is in the file at once) and
// reports every failure as a result code. Pixova::FileStream is the imaging library's kind:
// it raises the library's exceptions and saves through a replacement file that takes the
// target's place only when the stream is closed.
class InPlaceFileStream final : public Object<IStream> {
 public:
  enum class Mode { Read, ReadWrite, Create };

  // Opens `path` (UTF-8); on failure returns null and sets `result` to the STG_E_ code.
  static ComPtr<InPlaceFileStream> Open(const std::string& path, Mode mode,
                                        HRESULT* result = nullptr);

  HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) override;
  HRESULT SetSize(std::uint64_t size) override;
  HRESULT Stat(StreamStat* stat, std::uint32_t flags) override;

  const std::string& Path() const { return path_; }

  InPlaceFileStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~InPlaceFileStream() override;

 private:
  int fd_;
  std::string path_;
};

}  // namespace com
