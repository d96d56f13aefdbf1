#pragma once

#include <filesystem>
#include <string>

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
  // The PNG file of the icon called `name` in the themes; empty when none has it.
  static std::filesystem::path FindThemeIcon(const std::string& name, int size);
};

}  // namespace shell
