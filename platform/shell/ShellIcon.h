#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/Pidl.h"

namespace shell {

// The icon size of the system's large and small icons (SM_CXICON, SM_CXSMICON).
inline constexpr int kLargeIconSize = 32;
inline constexpr int kSmallIconSize = 16;

// Icons of shell items from the desktop's icon themes: the MIME type's icon, its generic
// icon, then the theme's generic file or folder icon. Only the files are found here; the
// caller decodes them, so that looking up an icon needs no graphical toolkit.
class ShellIcon final {
 public:
  // The PNG file of the item's icon at the theme size nearest above `size` (else the
  // largest); empty when the item does not exist or no icon is found.
  static std::filesystem::path FindIconFile(const Pidl& item, int size);
  // The same for a type already known by its MIME name ("image/jpeg", "inode/directory"),
  // without reading the item again; empty for an empty name.
  static std::filesystem::path FindTypeIconFile(const std::string& mimeName, int size);
  // The PNG file of the icon called `name` in the themes; empty when none has it.
  static std::filesystem::path FindThemeIcon(const std::string& name, int size);
  // The files of the icon in `file` in every size up to `largest` pixels its theme has,
  // `file` first, so that a screen of any pixel density gets the icon drawn for its size;
  // just `file` when it lies outside a theme's size folders.
  static std::vector<std::filesystem::path> AllSizesOf(const std::filesystem::path& file,
                                                       int largest);

 private:
  static std::filesystem::path LookUpThemeIcon(const std::string& name, int size);
};

}  // namespace shell
