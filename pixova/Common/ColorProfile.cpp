/*
 * Keeps colour profiles as temporary files: it makes one from bytes or by copying another file,
 * reads one back whole, and deletes them. Each file made by NewProfileFile is recorded in a
 * mutex-guarded set, so DeleteProfileFile can drop a single entry and RemoveTemporaryProfiles can
 * unlink whatever is still listed. Reads and writes loop over partial results and retry on EINTR.
 * A failed write or copy deletes the half-made file before raising.
 */
#include "pixova/Common/ColorProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/Win32Error.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

std::mutex profiles_mutex;
// A function-local static, built on first use; every access is made under profiles_mutex.
std::set<std::string>& LiveProfiles() {
  static std::set<std::string> profiles;
  return profiles;
}

// A file descriptor closed on scope exit.
class ScopedFd final {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Loops because write may take fewer bytes than asked; a zero-byte write or any error other than
// EINTR returns false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Creates the temporary file and registers it; returns its path and open descriptor.
std::string NewProfileFile(int* fd) {
  std::string name = TemporaryFolder() + "/ICMXXXXXX.TMP";
  // mkstemps swaps the six X characters for unique ones and keeps the 4-character ".TMP" suffix.
  const int created = ::mkstemps(name.data(), 4);
  // The name is registered only after creation succeeds, so a failure leaves nothing in the set.
  if (created < 0) Raise(CreateTempFileException(com::Utf8ToUtf16(TemporaryFolder())));
  *fd = created;
  std::lock_guard lock(profiles_mutex);
  LiveProfiles().insert(name);
  return name;
}

}  // namespace

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; trailing slashes are then trimmed, e.g.
  // "/var/tmp//" gives "/var/tmp", while "/" stays.
  std::string path = folder && *folder ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string CreateProfileByData(const std::uint8_t* buffer, std::size_t size) {
  if (!buffer) Raise(ArgumentNullPointerException(u"pSrcBuffer"));
  int descriptor = -1;
  const std::string path = NewProfileFile(&descriptor);
  // Closes the descriptor on every exit, including the raise below.
  ScopedFd fd(descriptor);
  if (!WriteAll(fd.Get(), buffer, size)) {
    // Unlinks and unregisters the partial file before raising, so no half-written profile stays
    // behind.
    DeleteProfileFile(path);
    Raise(FileWriteException(com::Utf8ToUtf16(path)));
  }
  return path;
}

std::string DuplicateColorProfile(const std::string& sourcePath) {
  int descriptor = -1;
  const std::string path = NewProfileFile(&descriptor);
  ScopedFd fd(descriptor);
  ScopedFd source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
  // If the source cannot be opened, the loop is skipped and the cleanup below runs.
  bool copied = source.Get() >= 0;
  std::uint8_t block[65536];
  while (copied) {
    const ssize_t got = ::read(source.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A zero read is end of file and counts as success; a negative read is an error.
      copied = got == 0;
      break;
    }
    copied = WriteAll(fd.Get(), block, static_cast<std::size_t>(got));
  }
  if (!copied) {
    DeleteProfileFile(path);
    Raise(FileCopyException(com::Utf8ToUtf16(sourcePath), com::Utf8ToUtf16(path)));
  }
  ::fchmod(fd.Get(), 0600);
  return path;
}

std::vector<std::uint8_t> GetProfileData(const std::string& path) {
  // An empty path stands for a bitmap without a profile.
  if (path.empty()) Raise(CmException(-4099, u"Bitmap doesn't have color profile."));
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const std::u16string name = com::Utf8ToUtf16(path);
  if (fd.Get() < 0) ThrowErrnoException(errno, FormatText(u"Unable to open file '%s'.", {name}));
  std::vector<std::uint8_t> data;
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ThrowErrnoException(errno, FormatText(u"Unable to load data from file '%s'.", {name}));
    }
    if (got == 0) break;
    // Appends each block, so the result is the file's whole content.
    data.insert(data.end(), block, block + got);
  }
  return data;
}

void DeleteProfileFile(const std::string& path) noexcept {
  // An empty path means no file, so there is nothing to delete.
  if (path.empty()) return;
  ::unlink(path.c_str());
  std::lock_guard lock(profiles_mutex);
  LiveProfiles().erase(path);
}

void RemoveTemporaryProfiles() noexcept {
  std::lock_guard lock(profiles_mutex);
  // Unlink failures are ignored; the set is cleared regardless.
  for (const std::string& path : LiveProfiles()) ::unlink(path.c_str());
  LiveProfiles().clear();
}

}  // namespace Pixova
