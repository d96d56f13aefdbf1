/*
 * Implements the stream interface directly on a POSIX file descriptor and turns each system
 * failure into a storage result instead of raising. Open picks open flags from the mode, rejects
 * directories, and hands the descriptor to the object, which owns it and closes it on destruction.
 * Read and Write loop over partial transfers and retry interrupted calls, while Seek, SetSize and
 * Stat map straight onto lseek, ftruncate and fstat.
 */
#include "platform/com/InPlaceFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/com/Unicode.h"

namespace com {

// Any error not listed here becomes E_FAIL.
HRESULT StorageErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return STG_E_FILENOTFOUND;
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return STG_E_MEDIUMFULL;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    case EBADF:
      return STG_E_INVALIDHANDLE;
    case EINVAL:
      return STG_E_INVALIDPARAMETER;
    default:
      return E_FAIL;
  }
}

ComPtr<InPlaceFileStream> InPlaceFileStream::Open(const std::string& path, Mode mode,
                                                  HRESULT* result) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::Create:
      // Create makes the file if it is missing and empties it if it exists; the 0666 mode is then
      // narrowed by the process umask.
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (result) *result = StorageErrorFromErrno(errno);
    return {};
  }
  struct stat info {};
  // Opening a directory read-only succeeds, so this check is what turns a directory path into a
  // failure. If fstat itself fails, the stream is still returned.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    if (result) *result = STG_E_ACCESSDENIED;
    return {};
  }
  if (result) *result = S_OK;
  return MakeObject<InPlaceFileStream>(fd, path);
}

InPlaceFileStream::~InPlaceFileStream() {
  ::close(fd_);
}

HRESULT InPlaceFileStream::Read(void* buffer, std::size_t count, std::size_t* done) {
  // A null buffer is accepted only with a zero count.
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  std::size_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < count) {
    const ssize_t n = ::read(fd_, bytes + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return STG_E_READFAULT;
    }
    // A read of 0 bytes is end of file: the short count is reported as S_FALSE, not as an error.
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (done) *done = total;
  return total == count ? S_OK : S_FALSE;
}

HRESULT InPlaceFileStream::Write(const void* buffer, std::size_t count, std::size_t* done) {
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  std::size_t total = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (total < count) {
    const ssize_t n = ::write(fd_, bytes + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      // Bytes written before the failure are still counted in `done`.
      return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    total += static_cast<std::size_t>(n);
  }
  if (done) *done = total;
  return S_OK;
}

HRESULT InPlaceFileStream::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) {
  int whence = SEEK_SET;
  switch (origin) {
    case SeekOrigin::Begin:
      whence = SEEK_SET;
      break;
    case SeekOrigin::Current:
      whence = SEEK_CUR;
      break;
    case SeekOrigin::End:
      whence = SEEK_END;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // Negative positions and every other lseek failure come back as STG_E_INVALIDFUNCTION; seeking
  // past the end succeeds.
  if (at < 0) return STG_E_INVALIDFUNCTION;
  if (position) *position = static_cast<std::uint64_t>(at);
  return S_OK;
}

HRESULT InPlaceFileStream::SetSize(std::uint64_t size) {
  // Growing extends the file with zero bytes and shrinking drops the tail; the file position does
  // not move.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return StorageErrorFromErrno(errno);
  return S_OK;
}

HRESULT InPlaceFileStream::Stat(StreamStat* stat, std::uint32_t flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return StorageErrorFromErrno(errno);
  stat->size = static_cast<std::uint64_t>(info.st_size);
  // The name is the path as given to Open, converted from UTF-8.
  stat->name = (flags & STATFLAG_NONAME) ? std::u16string() : Utf8ToUtf16(path_);
  return S_OK;
}

}  // namespace com
