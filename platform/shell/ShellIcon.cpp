/*
 * Maps a shell item or a MIME type to a PNG file in the desktop's icon themes. FindIconFile and
 * FindTypeIconFile turn a type into a list of icon names, and FindThemeIcon answers each name from
 * a process-wide cache guarded by a mutex. On a cache miss, LookUpThemeIcon searches the themes
 * and roots in order, and FindIconInTheme picks the size folder. AllSizesOf works back from a
 * found file to its theme to collect the same icon at its other sizes. Only paths are returned;
 * nothing is decoded.
 */
#include "platform/shell/ShellIcon.h"

#include <QDir>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shell/ShellFolder.h"

namespace shell {

namespace {

// The MIME type of every folder.
constexpr std::string_view kFolderMimeName = "inode/directory";

// Searched in this order, so an icon in the first theme wins over one in the second, whatever root
// either lies in.
QStringList ThemeNames() {
  return {QStringLiteral("Adwaita"), QStringLiteral("hicolor")};
}

// The icons folders of the data locations from QStandardPaths, then the usual system folder;
// removeDuplicates drops that folder when QStandardPaths already listed it, so no theme is
// searched twice.
QStringList IconRoots() {
  QStringList roots =
      QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                QStandardPaths::LocateDirectory);
  roots << QStringLiteral("/usr/share/icons");
  roots.removeDuplicates();
  return roots;
}

// The icon size of a theme's size folder ("32x32"); 0 for another folder.
int SizeOfDir(const QString& dir) {
  // Takes the text before the first 'x' as a number: "48x48" gives 48 and "48x48@2" gives 48,
  // while a name that does not start with a number gives 0, which callers skip.
  return std::max(0, dir.section(QLatin1Char('x'), 0, 0).toInt());
}

// The PNG of `name` in `themeDir` whose size is nearest above `size` (or the largest).
QString FindIconInTheme(const QDir& themeDir, const QString& name, int size) {
  // Within one size folder the first context in this list that has the file wins, since a later
  // one of equal size is never counted better.
  static const char* const kContexts[] = {"mimetypes", "places", "devices", "apps", "legacy"};
  QString best;
  int bestSize = 0;
  const QStringList sizeDirs = themeDir.entryList({QStringLiteral("*x*")}, QDir::Dirs);
  for (const QString& sizeDir : sizeDirs) {
    const int dirSize = SizeOfDir(sizeDir);
    if (dirSize <= 0) continue;
    for (const char* context : kContexts) {
      const QString file = themeDir.filePath(sizeDir + QLatin1Char('/') + QLatin1String(context) +
                                             QLatin1Char('/') + name + QStringLiteral(".png"));
      if (!QFileInfo::exists(file)) continue;
      // A larger size replaces a best that is still below `size`, and a size at or above `size`
      // replaces a larger best. Example: for size 24 with folders 16, 48 and 32 met in that order,
      // 16 is taken first, 48 replaces it, then 32 replaces 48.
      const bool better = best.isEmpty() || (bestSize < size && dirSize > bestSize) ||
                          (dirSize >= size && dirSize < bestSize);
      if (better) {
        best = file;
        bestSize = dirSize;
      }
    }
  }
  return best;
}

}  // namespace

std::filesystem::path ShellIcon::FindThemeIcon(const std::string& name, int size) {
  // A zero or negative size or an empty name finds nothing and is never cached.
  if (size <= 0 || name.empty()) return {};
  // Looking a name up lists the themes' folders; a folder of thousands of files asks for a
  // handful of names thousands of times, from the loading threads, and the themes do not
  // change while the control runs.
  static std::mutex mutex;
  // Misses are stored too, as empty paths, so a name that no theme has is not searched for again.
  static std::map<std::pair<std::string, int>, std::filesystem::path> found;
  const std::pair<std::string, int> key(name, size);
  {
    std::lock_guard lock(mutex);
    if (const auto known = found.find(key); known != found.end()) return known->second;
  }
  // Searched without the lock, so two threads missing the same key may both search; emplace keeps
  // whichever result was stored first, and both callers return that one.
  std::filesystem::path file = LookUpThemeIcon(name, size);
  std::lock_guard lock(mutex);
  return found.emplace(key, std::move(file)).first->second;
}

std::filesystem::path ShellIcon::LookUpThemeIcon(const std::string& name, int size) {
  const QString iconName = QString::fromStdString(name);
  for (const QString& theme : ThemeNames()) {
    for (const QString& root : IconRoots()) {
      const QDir themeDir(root + QLatin1Char('/') + theme);
      if (!themeDir.exists()) continue;
      const QString file = FindIconInTheme(themeDir, iconName, size);
      if (!file.isEmpty()) return file.toStdString();
    }
  }
  return {};
}

std::vector<std::filesystem::path> ShellIcon::AllSizesOf(const std::filesystem::path& file,
                                                         int largest) {
  // A theme keeps an icon as <theme>/<size>x<size>/<context>/<name>.png.
  const std::filesystem::path context = file.parent_path().filename();
  const std::filesystem::path sizeDir = file.parent_path().parent_path();
  const QString sizeName = QString::fromStdString(sizeDir.filename().string());
  // A file whose parent's parent is not a size folder, such as one outside a theme, comes back
  // alone.
  if (SizeOfDir(sizeName) <= 0) return {file};
  std::vector<std::filesystem::path> files{file};
  const QDir themeDir(QString::fromStdString(sizeDir.parent_path().string()));
  for (const QString& other : themeDir.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
    const int size = SizeOfDir(other);
    // Skips the file's own size folder, which is already first, and every size above `largest`.
    // Example: for hicolor/48x48/apps/foo.png and largest 64, the 16x16 and 64x64 copies in apps
    // are added when they exist, and a 128x128 one is not.
    if (other == sizeName || size <= 0 || size > largest) continue;
    const std::filesystem::path candidate =
        sizeDir.parent_path() / other.toStdString() / context / file.filename();
    std::error_code error;
    // A failed check counts as absent through the error code instead of throwing.
    if (std::filesystem::is_regular_file(candidate, error)) files.push_back(candidate);
  }
  return files;
}

std::filesystem::path ShellIcon::FindIconFile(const Pidl& item, int size) {
  // An item without a file-system path gets no icon.
  if (!ShellFolder::GetPath(item)) return {};
  return FindTypeIconFile(ShellFolder::GetMimeTypeName(item), size);
}

std::filesystem::path ShellIcon::FindTypeIconFile(const std::string& mimeName, int size) {
  if (mimeName.empty()) return {};
  std::vector<std::string> names;
  if (mimeName == kFolderMimeName) {
    // Folders ask only for the theme's folder icon, with no generic file fallback.
    names = {"folder"};
  } else {
    // Built once and shared by every later call.
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(QString::fromStdString(mimeName));
    if (type.isValid()) {
      // The type's own icon name comes first, then its generic one; an unknown MIME name skips
      // both and goes straight to the generic file icons.
      names.push_back(type.iconName().toStdString());
      names.push_back(type.genericIconName().toStdString());
    }
    names.push_back("text-x-generic");
    names.push_back("application-x-generic");
  }
  for (const std::string& name : names) {
    std::filesystem::path file = FindThemeIcon(name, size);
    // The first name that any theme has wins, and later names are not looked up.
    if (!file.empty()) return file;
  }
  return {};
}

}  // namespace shell
