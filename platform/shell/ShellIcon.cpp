#include "platform/shell/ShellIcon.h"

#include <QDir>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "platform/shell/ShellFolder.h"

namespace shell {

namespace {

QStringList ThemeNames() {
  return {QStringLiteral("Adwaita"), QStringLiteral("hicolor")};
}

QStringList IconRoots() {
  QStringList roots =
      QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                QStandardPaths::LocateDirectory);
  roots << QStringLiteral("/usr/share/icons");
  roots.removeDuplicates();
  return roots;
}

// The PNG of `name` in `themeDir` whose size is nearest above `size` (or the largest).
QString FindIconInTheme(const QDir& themeDir, const QString& name, int size) {
  static const char* const kContexts[] = {"mimetypes", "places", "devices", "apps", "legacy"};
  QString best;
  int bestSize = 0;
  const QStringList sizeDirs = themeDir.entryList({QStringLiteral("*x*")}, QDir::Dirs);
  for (const QString& sizeDir : sizeDirs) {
    const int dirSize = sizeDir.section(QLatin1Char('x'), 0, 0).toInt();
    if (dirSize <= 0) continue;
    for (const char* context : kContexts) {
      const QString file = themeDir.filePath(sizeDir + QLatin1Char('/') + QLatin1String(context) +
                                             QLatin1Char('/') + name + QStringLiteral(".png"));
      if (!QFileInfo::exists(file)) continue;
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
  if (size <= 0 || name.empty()) return {};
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

std::filesystem::path ShellIcon::FindIconFile(const Pidl& item, int size) {
  const auto path = ShellFolder::GetPath(item);
  if (!path) return {};
  std::error_code error;
  if (!std::filesystem::exists(*path, error)) return {};
  std::vector<std::string> names;
  if (std::filesystem::is_directory(*path, error)) {
    names = {"folder"};
  } else {
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QString::fromStdString(path->string()));
    if (type.isValid()) {
      names.push_back(type.iconName().toStdString());
      names.push_back(type.genericIconName().toStdString());
    }
    names.push_back("text-x-generic");
    names.push_back("application-x-generic");
  }
  for (const std::string& name : names) {
    std::filesystem::path file = FindThemeIcon(name, size);
    if (!file.empty()) return file;
  }
  return {};
}

}  // namespace shell
