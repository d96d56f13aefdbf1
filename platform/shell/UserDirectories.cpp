/*
 * Resolves the user's home folder, the XDG user folders, the trash and the recent-file list from
 * environment variables and the user-dirs.dirs file. Find reads the entry for a kind through
 * ReadEntry, normalises it, and accepts it only as an existing folder other than home. Trash and
 * RecentFileList only build paths under the data home. Nothing is kept between calls.
 */
#include "platform/shell/UserDirectories.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace shell {
namespace {

namespace fs = std::filesystem;

// Videos, and any kind not listed, falls to the default.
std::string_view KeyOf(UserDirectories::Kind kind) {
  switch (kind) {
    case UserDirectories::Kind::Desktop:
      return "XDG_DESKTOP_DIR";
    case UserDirectories::Kind::Documents:
      return "XDG_DOCUMENTS_DIR";
    case UserDirectories::Kind::Music:
      return "XDG_MUSIC_DIR";
    case UserDirectories::Kind::Pictures:
      return "XDG_PICTURES_DIR";
    default:
      return "XDG_VIDEOS_DIR";
  }
}

fs::path ConfigHome() {
  // An unset, empty or relative value is ignored, and the default under home is used.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
  return UserDirectories::Home() / ".config";
}

fs::path DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  return UserDirectories::Home() / ".local" / "share";
}

// The value of `key` in user-dirs.dirs: a quoted path, absolute or "$HOME/..." (the only
// two forms the file allows); nullopt when absent or malformed.
std::optional<fs::path> ReadEntry(std::string_view key) {
  std::ifstream in(ConfigHome() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string_view rest = std::string_view(line).substr(start);
    // Requires =" right after the key, so a longer key that starts with this one, or a line with a
    // space before =, does not match.
    if (!rest.starts_with(key) || rest.substr(key.size(), 2) != "=\"") continue;
    rest.remove_prefix(key.size() + 2);
    const std::size_t end = rest.rfind('"');
    // The first matching line decides: a malformed one gives nullopt even when a later line would
    // be valid.
    if (end == std::string_view::npos) return std::nullopt;
    std::string value(rest.substr(0, end));
    // The file escapes quotes and backslashes.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    if (unescaped.starts_with("$HOME")) {
      const std::string tail = unescaped.substr(5);
      // "$HOME/Music" gives home plus /Music, and "$HOME" alone gives home; "$HOMEX" is refused.
      if (!tail.empty() && tail.front() != '/') return std::nullopt;
      return (UserDirectories::Home().string() + tail);
    }
    if (unescaped.empty() || unescaped.front() != '/') return std::nullopt;
    return fs::path(unescaped);
  }
  return std::nullopt;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

fs::path UserDirectories::Home() {
  // A relative or unset HOME gives the root folder.
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  return "/";
}

std::optional<fs::path> UserDirectories::Find(Kind kind) {
  std::optional<fs::path> folder = ReadEntry(KeyOf(kind));
  // Only the desktop falls back, and ~/Desktop must still exist to be returned.
  if (!folder && kind == Kind::Desktop) folder = Home() / "Desktop";
  if (!folder) return std::nullopt;
  *folder = folder->lexically_normal();
  // Drops a trailing slash left by normalising: with HOME=/home/u, "$HOME/" becomes /home/u/, is
  // cut to /home/u, equals home and is turned down.
  if (folder->has_filename() == false && folder->has_parent_path()) {
    *folder = folder->parent_path();
  }
  if (*folder == Home().lexically_normal() || !IsFolder(*folder)) return std::nullopt;
  return folder;
}

fs::path UserDirectories::Trash() {
  return DataHome() / "Trash";
}

fs::path UserDirectories::RecentFileList() {
  return DataHome() / "recently-used.xbel";
}

}  // namespace shell
