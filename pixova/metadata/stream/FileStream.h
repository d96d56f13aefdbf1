#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/Stream.h"

namespace file {
class FileReplacement;
}

namespace Pixova {

// The library's file stream: failures to open or to save raise the library's exceptions
// (com::InPlaceFileStream is the platform's kind, which returns result codes and writes in
// place). Opened for writing with kWriteFlags it is a safe save (a file::FileReplacement):
// the data go to a temporary file beside the target, which replaces the target only when the
// stream is closed, keeping its permissions; an empty result leaves the target as it was.
class FileStream final : public com::Object<com::IStream> {
 public:
  enum Flags : std::uint32_t {
    kRead = 0x01,
    kWrite = 0x02,
    kCreate = 0x04,
    kDeleteIfEmpty = 0x08,
    kTemporaryFile = 0x10,
    kCopyPermissions = 0x20,
  };
  static constexpr std::uint32_t kReadFlags = kRead;
  static constexpr std::uint32_t kWriteFlags =
      kWrite | kCreate | kDeleteIfEmpty | kTemporaryFile | kCopyPermissions;

  // Opens `path` (UTF-8); failures raise the library's file exceptions.
  static com::ComPtr<FileStream> Create(const char* path, std::uint32_t flags);
  // The same for callers that work with result codes: E_POINTER for a null argument,
  // the failure's code otherwise.
  static com::HRESULT CreateFileStream(const char* path, std::uint32_t flags,
                                       com::ComPtr<com::IStream>* stream);

  com::HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override;
  com::HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override;
  com::HRESULT Seek(std::int64_t offset, com::SeekOrigin origin, std::uint64_t* position) override;
  com::HRESULT SetSize(std::uint64_t size) override;
  // Reports the size and, unless STATFLAG_NONAME, the target path as the name.
  com::HRESULT Stat(com::StreamStat* stat, std::uint32_t flags) override;

  // Finishes the file: moves the temporary file over the target (or deletes an empty
  // result). Raises on failure; later calls do nothing. The destructor closes quietly.
  void Close();

  // Abandons a safe save: the temporary file goes, the target stays as it was.
  void Discard();

  const std::string& GetPath() const { return path_; }

  FileStream(int fd, std::string path, std::unique_ptr<file::FileReplacement> replacement,
             std::uint32_t flags);
  ~FileStream() override;

 private:
  int fd_;
  std::string path_;
  std::unique_ptr<file::FileReplacement> replacement_;  // owns fd_ while saving
  std::uint32_t flags_;
};

}  // namespace Pixova
