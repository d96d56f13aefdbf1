#pragma once

#include <QImage>
#include <string>

#include "platform/shell/Pidl.h"

namespace shell {

// The icon size of the system's large and small icons (SM_CXICON, SM_CXSMICON).
inline constexpr int kLargeIconSize = 32;
inline constexpr int kSmallIconSize = 16;

// Icons of shell items from the desktop's icon theme: the MIME type's icon, its generic
// icon, then the theme's generic file or folder icon.
class ShellIcon final {
 public:
  // The item's icon as a square picture of `size` pixels with alpha
  // (QImage::Format_ARGB32_Premultiplied); a null image when no icon is found.
  static QImage GetIcon(const Pidl& item, int size);
  // The icon called `name` in the theme; a null image when the theme has none.
  static QImage LoadThemeIcon(const std::string& name, int size);
};

}  // namespace shell
