#include "platform/file/FileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace file {
namespace {

constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits for a temporary name; the name is created exclusively, so a clash
// only costs another attempt.
std::string RandomTag() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint8_t bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto mixed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                       reinterpret_cast<std::uintptr_t>(&bytes);
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<std::uint8_t>(mixed >> (8 * i));
  }
  std::string tag;
  for (const std::uint8_t b : bytes) tag += kAlphabet[b % (sizeof kAlphabet - 1)];
  return tag;
}

int CloseChecked(int fd) {
  // After close fails the descriptor is gone all the same; a retry could close another.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// The rename is durable only once the folder's entry is on disk.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot flush a folder; the data themselves are on disk by now.
  if (error == EINVAL) error = 0;
  ::close(fd);
  return error;
}

}  // namespace

FileReplacement::~FileReplacement() {
  Abandon();
}

int FileReplacement::Open(const std::string& target, mode_t newFileMode) {
  Abandon();
  target_ = target;
  keep_mode_ = false;
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    if (!S_ISREG(existing.st_mode)) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      return fd_ < 0 ? errno : 0;
    }
    if (char* resolved = ::realpath(target_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
    keep_mode_ = true;
    mode_ = existing.st_mode & 07777;
  }
  const std::string folder = FolderOf(target_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = folder + "/IMG" + RandomTag() + ".TMP";
    // Created through the umask, so that a new file gets what any new file gets.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int FileReplacement::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int FileReplacement::Commit() {
  if (fd_ < 0) return EBADF;
  const int fd = fd_;
  fd_ = -1;
  if (temporary_.empty()) return CloseChecked(fd);
  // Only a file that existed has content to lose: its replacement waits for the disk before
  // the rename. A new file is renamed into place as it is, as cp and the image tools leave
  // theirs; a crash before the system writes it back costs the new file, never an old one.
  const bool replacing = keep_mode_;
  int error = 0;
  if (replacing && ::fchmod(fd, mode_) != 0) error = errno;
  if (replacing && !error && ::fsync(fd) != 0) error = errno;
  const int closed = CloseChecked(fd);
  if (!error) error = closed;
  if (!error && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return error;
  }
  temporary_.clear();
  return replacing ? SyncFolder(FolderOf(target_)) : 0;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

int ReplaceFileContent(const std::string& target, const void* data, std::size_t size,
                       mode_t newFileMode) {
  FileReplacement replacement;
  if (const int error = replacement.Open(target, newFileMode)) return error;
  if (const int error = replacement.Write(data, size)) return error;
  return replacement.Commit();
}

}  // namespace file
