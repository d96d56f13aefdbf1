#include "upload/UploadTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/HResult.h"

namespace upload {

namespace {

constexpr const char* kFolderName = "Sendora_Temp";

std::filesystem::path BaseFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

[[noreturn]] void CannotCreate() {
  Pixova::Raise(Pixova::FileSystemException(com::E_FAIL, u"Unable to create temporary file."));
}

// A real folder (not a link) of this user. The folder may sit in a shared /tmp, where anyone
// can make the name first: nobody else may read the bodies or plant links in it.
bool IsOwnFolder(const std::filesystem::path& folder, mode_t* mode = nullptr) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return false;
  }
  if (mode) *mode = info.st_mode;
  return true;
}

// The named folder, made when missing, when it is a folder of this user that nobody else can
// enter (its mode is narrowed when needed).
bool MakeNamedFolderPrivate(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  mode_t mode = 0;
  if (!IsOwnFolder(folder, &mode)) return false;
  return (mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// Folders of this process's own, made with mkdtemp when the named folder is taken by another
// user or is not a folder: a stranger's folder must not stop every upload. One per temporary
// directory, removed when the process ends.
class PrivateFolders {
 public:
  ~PrivateFolders() {
    for (const auto& [base, folder] : made_) {
      std::error_code ignored;
      // remove_all takes links away without following them.
      std::filesystem::remove_all(folder, ignored);
    }
  }

  std::filesystem::path For(const std::filesystem::path& base) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const std::filesystem::path* folder = Last(base); folder && IsOwnFolder(*folder)) {
      return *folder;
    }
    std::string pattern = (base / (std::string(kFolderName) + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) CannotCreate();
    made_.emplace_back(base, pattern);
    return pattern;
  }

  // The folder made last for `base`, or empty.
  std::filesystem::path Find(const std::filesystem::path& base) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::filesystem::path* folder = Last(base);
    return folder ? *folder : std::filesystem::path();
  }

 private:
  const std::filesystem::path* Last(const std::filesystem::path& base) const {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (it->first == base) return &it->second;
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> made_;
};

PrivateFolders& Fallbacks() {
  static PrivateFolders folders;
  return folders;
}

void DeleteFilesIn(const std::filesystem::path& folder) {
  if (folder.empty() || !IsOwnFolder(folder)) return;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    // Links are removed themselves, never followed.
    if (!it->is_directory(ignored) || it->is_symlink(ignored)) {
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace

std::filesystem::path GetUploadTempFolder() {
  const std::filesystem::path base = BaseFolder();
  const std::filesystem::path named = base / kFolderName;
  if (MakeNamedFolderPrivate(named)) return named;
  return Fallbacks().For(base);
}

void ClearUploadTempFolder() {
  const std::filesystem::path base = BaseFolder();
  DeleteFilesIn(base / kFolderName);
  DeleteFilesIn(Fallbacks().Find(base));
}

}  // namespace upload
