/*
 * Opens files as library streams over POSIX descriptors, raising the library's exceptions when
 * opening or saving fails. Create opens the path directly or, with kTemporaryFile and kWrite,
 * through a file::FileReplacement; CreateFileStream turns its exceptions into result codes. Close
 * and Discard set fd_ to -1, and a safe save reaches its target only through Close.
 */
#include "pixova/metadata/stream/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/Win32Error.h"
#include "platform/com/HResult.h"
#include "platform/com/InPlaceFileStream.h"
#include "platform/com/Unicode.h"
#include "platform/file/FileReplacement.h"

namespace Pixova {
namespace {

// Folder of a path for the temporary-file error: "a/b.psd" gives "a", "/b.psd" gives "/", and
// "b.psd" with no slash gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::u16string Text(std::u16string_view pattern, const std::string& path) {
  return FormatText(pattern, {com::Utf8ToUtf16(path)});
}

}  // namespace

com::ComPtr<FileStream> FileStream::Create(const char* path, std::uint32_t flags) {
  if (!path) Raise(ArgumentNullPointerException(u"strFileName"));
  if ((flags & kTemporaryFile) && (flags & kWrite)) {
    auto replacement = std::make_unique<file::FileReplacement>();
    if (const int error = replacement->Open(path)) {
      // These codes mean the target itself cannot be opened; any other code is blamed on making
      // the temporary file in its folder.
      if (error == EISDIR || error == ENOENT || error == ENOTDIR || error == EACCES) {
        ThrowErrnoException(error, Text(u"Unable to open file '%s'.", path));
      }
      Raise(CreateTempFileException(com::Utf8ToUtf16(FolderOf(path))));
    }
    // A pipe or a device stays what it is: nothing to delete when nothing was written.
    if (replacement->InPlace()) flags &= ~kDeleteIfEmpty;
    const int fd = replacement->Descriptor();
    std::string target = replacement->Target();
    return com::MakeObject<FileStream>(fd, std::move(target), std::move(replacement), flags);
  }
  // kCreate matters only with kWrite and adds O_CREAT and O_TRUNC, so an existing file starts
  // empty; without it a missing file fails to open.
  int mode = (flags & kWrite) ? ((flags & kRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (flags & kWrite) mode |= (flags & kCreate) ? (O_CREAT | O_TRUNC) : 0;
  const int fd = ::open(path, mode | O_CLOEXEC, 0666);
  if (fd < 0) ThrowErrnoException(errno, Text(u"Unable to open file '%s'.", path));
  struct stat info {};
  // A directory can open read only, so it is refused as EACCES after closing the descriptor.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowErrnoException(EACCES, Text(u"Unable to open file '%s'.", path));
  }
  return com::MakeObject<FileStream>(fd, path, nullptr, flags);
}

com::HRESULT FileStream::CreateFileStream(const char* path, std::uint32_t flags,
                                          com::ComPtr<com::IStream>* stream) {
  if (!path || !stream) return com::E_POINTER;
  com::HRESULT result = com::S_OK;
  // CatchAll reports whether Create finished; if it raised, the exception recorded for this thread
  // supplies the code, and E_FAIL stands when none is recorded.
  const bool opened = CatchAll([&] { *stream = Create(path, flags); });
  if (!opened) {
    result = com::E_FAIL;
    if (const auto failure = ExceptionManager::RecordedException(CurrentThreadId())) {
      result = failure->Code();
    }
  }
  return result;
}

FileStream::FileStream(int fd, std::string path, std::unique_ptr<file::FileReplacement> replacement,
                       std::uint32_t flags)
    : fd_(fd), path_(std::move(path)), replacement_(std::move(replacement)), flags_(flags) {}

FileStream::~FileStream() {
  CatchAll([this] { Close(); });
}

void FileStream::Close() {
  // fd_ is cleared before anything can raise, so repeated calls, including the destructor's after
  // a failed Commit, return at once; the size is taken while fd_ is still open.
  if (fd_ < 0) return;
  struct stat info {};
  const bool empty = ::fstat(fd_, &info) == 0 && info.st_size == 0;
  const int fd = std::exchange(fd_, -1);
  if (!replacement_) {
    ::close(fd);
    if ((flags_ & kWrite) && (flags_ & kDeleteIfEmpty) && empty) ::unlink(path_.c_str());
    return;
  }
  // Moving the replacement into a local ends it when Close returns, whether Commit succeeds, fails
  // or is skipped.
  const std::unique_ptr<file::FileReplacement> replacement = std::move(replacement_);
  if ((flags_ & kDeleteIfEmpty) && empty) return;  // abandoned: the target stays as it was
  if (const int error = replacement->Commit()) {
    ThrowErrnoException(error, Text(u"Unable to save data to file '%s'.", path_));
  }
}

void FileStream::Discard() {
  // An in-place replacement has no separate temporary file to drop, so it is left for Close;
  // otherwise fd_ is only forgotten, not closed, because the replacement owns it.
  if (fd_ < 0 || !replacement_ || replacement_->InPlace()) return;
  fd_ = -1;
  replacement_.reset();
}

com::HRESULT FileStream::Read(void* buffer, std::size_t count, std::size_t* done) {
  if (done) *done = 0;
  if (fd_ < 0) return com::S_FALSE;
  std::size_t total = 0;
  // Loops until `count` bytes or end of file, retrying EINTR: 10 asked with 4 left gives 4 and
  // S_OK; an error gives S_FALSE with *done at 0.
  while (total < count) {
    const ssize_t got = ::read(fd_, static_cast<std::uint8_t*>(buffer) + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return com::S_FALSE;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  if (done) *done = total;
  return com::S_OK;
}

com::HRESULT FileStream::Write(const void* buffer, std::size_t count, std::size_t* done) {
  if (done) *done = 0;
  if (fd_ < 0) return com::STG_E_WRITEFAULT;
  std::size_t total = 0;
  while (total < count) {
    const ssize_t put =
        ::write(fd_, static_cast<const std::uint8_t*>(buffer) + total, count - total);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as failure so the loop cannot spin; *done stays 0 even after
    // partial progress.
    if (put <= 0) return com::STG_E_WRITEFAULT;
    total += static_cast<std::size_t>(put);
  }
  if (done) *done = total;
  return com::S_OK;
}

com::HRESULT FileStream::Seek(std::int64_t offset, com::SeekOrigin origin,
                              std::uint64_t* position) {
  int whence = SEEK_SET;
  switch (origin) {
    case com::SeekOrigin::Begin:
      whence = SEEK_SET;
      break;
    case com::SeekOrigin::Current:
      whence = SEEK_CUR;
      break;
    case com::SeekOrigin::End:
      whence = SEEK_END;
      break;
    default:
      return com::STG_E_INVALIDFUNCTION;
  }
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) return com::StorageErrorFromErrno(errno);
  if (position) *position = static_cast<std::uint64_t>(result);
  return com::S_OK;
}

com::HRESULT FileStream::SetSize(std::uint64_t) {
  return com::E_NOTIMPL;
}

com::HRESULT FileStream::Stat(com::StreamStat* stat, std::uint32_t flags) {
  if (!stat) return com::STG_E_INVALIDPOINTER;
  if (flags != com::STATFLAG_DEFAULT && flags != com::STATFLAG_NONAME) {
    return com::STG_E_INVALIDFLAG;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return com::StorageErrorFromErrno(errno);
  stat->size = static_cast<std::uint64_t>(info.st_size);
  stat->name = (flags & com::STATFLAG_NONAME) ? std::u16string() : com::Utf8ToUtf16(path_);
  return com::S_OK;
}

}  // namespace Pixova
