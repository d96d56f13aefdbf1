#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/shell/Pidl.h"

namespace shell {

// The system image list: every icon the namespace shows gets a small number, the same for
// the same picture, so that views keep one picture per number however many items they show.
// Icons come from the icon theme (ShellIcon); looking a name up is slow, so each name is
// looked up once.
class IconIndexCache final {
 public:
  explicit IconIndexCache(int size) : size_(size) {}

  // The item's icon, or its open-folder icon with `open`; -1 when the theme has none.
  int IndexOf(const Pidl& item, bool open);
  // The picture file of an index; empty for one not handed out.
  std::filesystem::path FileOf(int index) const;

 private:
  int IndexOfName(const std::string& name);

  int size_;
  std::map<std::string, int> by_name_;
  std::vector<std::filesystem::path> files_;
};

}  // namespace shell
