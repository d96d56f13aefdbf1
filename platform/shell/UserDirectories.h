#pragma once

#include <filesystem>
#include <optional>

namespace shell {

// The folders a desktop names for the user: the home folder and the XDG user directories
// of `user-dirs.dirs` under $XDG_CONFIG_HOME (~/.config when unset). Read at each call, so
// a change of the file is seen at once.
class UserDirectories final {
 public:
  enum class Kind { Desktop, Documents, Music, Pictures, Videos };

  static std::filesystem::path Home();
  // The existing folder of `kind`; nullopt when the file names none, names one that does not
  // exist, or names the home folder itself (the way a user switches one off). The desktop
  // falls back on ~/Desktop when the file does not name it.
  static std::optional<std::filesystem::path> Find(Kind kind);
  // The XDG trash of the home volume ($XDG_DATA_HOME/Trash, ~/.local/share/Trash).
  static std::filesystem::path Trash();
  // The list of recently used files (recently-used.xbel under $XDG_DATA_HOME).
  static std::filesystem::path RecentFileList();
};

}  // namespace shell
