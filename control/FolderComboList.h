#pragma once

#include <vector>

#include "selection/ItemPathInfo.h"

namespace Sendora {

// One entry of the folder combo's drop-down list.
struct FolderComboEntry {
  selection::ItemPathInfo location;
  int indent = 0;
};

// The drop-down list for a current folder: the desktop, everything directly on it, everything
// directly in Computer, and the chain of folders from there down to the current folder, each
// level indented one step further. Removable media are never listed in full, only along the
// way to the current folder. A folder that cannot be read leaves its branch out.
struct FolderComboList {
  static FolderComboList Build(const selection::ItemPathInfo& current);

  std::vector<FolderComboEntry> entries;
  // The entry of the current folder; -1 when it is not listed.
  int selected = -1;
};

}  // namespace Sendora
