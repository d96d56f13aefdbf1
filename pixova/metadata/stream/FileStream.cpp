#include "pixova/metadata/stream/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/Win32Error.h"
#include "platform/com/FileStream.h"
#include "platform/com/HResult.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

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
  std::string target = path;
  std::string temporary;
  int fd = -1;
  struct stat existing {};
  if ((flags & kWrite) && ::stat(target.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      // A device or pipe is written in place: a rename would replace it with a file.
      flags &= ~(kTemporaryFile | kDeleteIfEmpty | kCopyPermissions | kCreate);
    } else if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      // Through a symbolic link the file it names is replaced, not the link.
      target = resolved;
      std::free(resolved);
    }
  }
  if ((flags & kTemporaryFile) && (flags & kWrite)) {
    // Beside the target, so that the final move is a rename on the same file system.
    temporary = FolderOf(target) + "/IMGXXXXXX.TMP";
    fd = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0) Raise(CreateTempFileException(com::Utf8ToUtf16(FolderOf(target))));
  } else {
    int mode = (flags & kWrite) ? ((flags & kRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (flags & kWrite) mode |= (flags & kCreate) ? (O_CREAT | O_TRUNC) : 0;
    fd = ::open(target.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) ThrowErrnoException(errno, Text(u"Unable to open file '%s'.", target));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      ThrowErrnoException(EACCES, Text(u"Unable to open file '%s'.", target));
    }
  }
  return com::MakeObject<FileStream>(fd, target, temporary, flags);
}

com::HRESULT FileStream::CreateFileStream(const char* path, std::uint32_t flags,
                                          com::ComPtr<com::IStream>* stream) {
  if (!path || !stream) return com::E_POINTER;
  com::HRESULT result = com::S_OK;
  const bool opened = CatchAll([&] { *stream = Create(path, flags); });
  if (!opened) {
    result = com::E_FAIL;
    if (const auto failure = ExceptionManager::RecordedException(CurrentThreadId())) {
      result = failure->Code();
    }
  }
  return result;
}

FileStream::FileStream(int fd, std::string path, std::string temporaryPath, std::uint32_t flags)
    : fd_(fd), path_(std::move(path)), temporary_path_(std::move(temporaryPath)), flags_(flags) {}

FileStream::~FileStream() {
  CatchAll([this] { Close(); });
}

void FileStream::Close() {
  if (fd_ < 0) return;
  struct stat info {};
  const bool empty = ::fstat(fd_, &info) == 0 && info.st_size == 0;
  ::close(fd_);
  fd_ = -1;
  const bool writing = (flags_ & kWrite) != 0;
  if (writing && (flags_ & kDeleteIfEmpty) && empty) {
    ::unlink(temporary_path_.empty() ? path_.c_str() : temporary_path_.c_str());
    return;
  }
  if (!temporary_path_.empty()) {
    if ((flags_ & kCopyPermissions)) {
      // A temporary file is private; give the result what a file created in place gets.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(temporary_path_.c_str(), 0666 & ~mask);
    }
    if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary_path_.c_str());
      ThrowErrnoException(error, Text(u"Unable to save data to file '%s'.", path_));
    }
  }
}

void FileStream::Discard() {
  if (fd_ < 0 || temporary_path_.empty()) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_path_.c_str());
}

com::HRESULT FileStream::Read(void* buffer, std::size_t count, std::size_t* done) {
  if (done) *done = 0;
  if (fd_ < 0) return com::S_FALSE;
  std::size_t total = 0;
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
  if (result < 0) return com::FileStream::ErrnoToResult(errno);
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
  if (::fstat(fd_, &info) != 0) return com::FileStream::ErrnoToResult(errno);
  stat->size = static_cast<std::uint64_t>(info.st_size);
  stat->name = (flags & com::STATFLAG_NONAME) ? std::u16string() : com::Utf8ToUtf16(path_);
  return com::S_OK;
}

}  // namespace Pixova
