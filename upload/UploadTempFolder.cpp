#include "upload/UploadTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/HResult.h"

namespace upload {

namespace {

std::filesystem::path FolderPath() {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  return base / "Sendora_Temp";
}

[[noreturn]] void CannotCreate() {
  Pixova::Raise(Pixova::FileSystemException(com::E_FAIL, u"Unable to create temporary file."));
}

}  // namespace

std::filesystem::path GetUploadTempFolder() {
  const std::filesystem::path folder = FolderPath();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) CannotCreate();
  // The folder may sit in a shared /tmp: use it only when it is a real folder of ours,
  // so nobody else can read the bodies or plant links in it.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    CannotCreate();
  }
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) CannotCreate();
  return folder;
}

void ClearUploadTempFolder() {
  const std::filesystem::path folder = FolderPath();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return;
  }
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

}  // namespace upload
