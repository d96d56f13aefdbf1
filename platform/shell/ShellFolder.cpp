#include "platform/shell/ShellFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QString>

#include "platform/com/FileStream.h"

namespace shell {

namespace {

QString QtPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

QMimeType MimeTypeOf(const Pidl& item) {
  const auto path = ShellFolder::GetPath(item);
  if (!path) return {};
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return {};
  static const QMimeDatabase database;
  // The name and the first bytes decide together, as a file manager does.
  return database.mimeTypeForFile(QtPath(*path), QMimeDatabase::MatchDefault);
}

}  // namespace

std::uint32_t ShellFolder::GetAttributes(const Pidl& item, std::uint32_t mask) {
  const auto path = GetPath(item);
  if (!path) return 0;
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return 0;
  std::uint32_t attributes = SFGAO_FILESYSTEM;
  if (S_ISDIR(info.st_mode)) {
    attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
  } else {
    attributes |= SFGAO_STREAM;
  }
  struct stat link {};
  if (::lstat(path->c_str(), &link) == 0 && S_ISLNK(link.st_mode)) attributes |= SFGAO_LINK;
  if (::access(path->c_str(), W_OK) != 0) attributes |= SFGAO_READONLY;
  const std::string name = path->filename().string();
  if (!name.empty() && name.front() == '.') attributes |= SFGAO_HIDDEN;
  return attributes & mask;
}

std::optional<std::filesystem::path> ShellFolder::GetPath(const Pidl& item) {
  return item.GetPath();
}

com::HRESULT ShellFolder::BindToStream(const Pidl& item, com::ComPtr<com::IStream>* stream) {
  if (stream == nullptr) return com::E_POINTER;
  *stream = nullptr;
  if ((GetAttributes(item, SFGAO_STREAM) & SFGAO_STREAM) == 0) return com::E_FAIL;
  const auto path = GetPath(item);
  auto opened = com::FileStream::Open(path->string(), com::FileStream::Mode::Read);
  if (!opened) return com::E_FAIL;
  if (com::Failed(opened->Seek(0, com::SeekOrigin::Begin, nullptr))) return com::E_FAIL;
  *stream = std::move(opened);
  return com::S_OK;
}

std::u16string ShellFolder::GetTypeName(const Pidl& item) {
  const QMimeType type = MimeTypeOf(item);
  if (!type.isValid()) return {};
  const QString comment = type.comment();
  return comment.toStdU16String();
}

std::string ShellFolder::GetMimeTypeName(const Pidl& item) {
  const QMimeType type = MimeTypeOf(item);
  return type.isValid() ? type.name().toStdString() : std::string();
}

}  // namespace shell
