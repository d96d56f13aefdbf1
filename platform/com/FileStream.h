#pragma once

#include <string>

#include "platform/com/Stream.h"

namespace com {

// A stream over an open file, the counterpart of a stream created on a file path.
class FileStream final : public Object<IStream> {
 public:
  enum class Mode { Read, ReadWrite, Create };

  // Opens `path` (UTF-8); on failure returns null and sets `result` to the STG_E_ code.
  static ComPtr<FileStream> Open(const std::string& path, Mode mode, HRESULT* result = nullptr);

  HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override;
  HRESULT Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) override;
  HRESULT SetSize(std::uint64_t size) override;
  HRESULT Stat(StreamStat* stat, std::uint32_t flags) override;

  const std::string& Path() const { return path_; }

  // Maps an errno value onto the storage error the stream interface reports.
  static HRESULT ErrnoToResult(int error);

  FileStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileStream() override;

 private:
  int fd_;
  std::string path_;
};

}  // namespace com
