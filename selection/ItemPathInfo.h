#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/Pidl.h"

namespace selection {

// A folder location as navigation and its history keep it: the item list, the display names
// of each level from the desktop down, and the folder's own display name.
class ItemPathInfo final {
 public:
  static ItemPathInfo FromPidl(const shell::Pidl& pidl);
  // Walks the namespace by display names (the first stands for the desktop); nullopt when a
  // level has no match.
  static std::optional<ItemPathInfo> FromDisplayNames(const std::vector<std::u16string>& names);

  const shell::Pidl& GetPidl() const { return pidl_; }
  const std::vector<std::u16string>& GetDisplayNames() const { return names_; }
  const std::u16string& GetDisplayName() const { return names_.back(); }
  // The display-name path in its stored form.
  std::vector<std::uint8_t> DisplayNamePathBytes() const;
  // The location one level up; nullopt on the desktop.
  std::optional<ItemPathInfo> Parent() const;

 private:
  ItemPathInfo(shell::Pidl pidl, std::vector<std::u16string> names)
      : pidl_(std::move(pidl)), names_(std::move(names)) {}

  shell::Pidl pidl_;
  std::vector<std::u16string> names_;
};

}  // namespace selection
