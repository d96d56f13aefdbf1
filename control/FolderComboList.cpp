/*
 * Builds the folder combo's list by a depth-first walk of the shell namespace from the desktop.
 * ListBuilder appends to the FolderComboList it is given as it walks, so list order is walk order.
 * `selected` is set at the moment the current folder's entry is appended.
 */
#include "control/FolderComboList.h"

#include <algorithm>
#include <optional>

#include "platform/shell/ShellFolder.h"

namespace Sendora {
namespace {

enum class Listing { All, Path };

class ListBuilder {
 public:
  ListBuilder(const selection::ItemPathInfo& current, FolderComboList& list)
      : current_(current),
        computer_(shell::ShellFolder::GetSpecialFolderLocation(shell::CSIDL_DRIVES)),
        list_(list) {}

  void Build() {
    // A default Pidl is the desktop; it becomes entry 0 at indent 0.
    const shell::Pidl desktop;
    Append(selection::ItemPathInfo::FromPidl(desktop), 0);
    if (current_.GetPidl().IsDesktop()) list_.selected = 0;
    ListChildren(desktop, 1, Listing::All);
  }

 private:
  void Append(selection::ItemPathInfo location, int indent) {
    list_.entries.push_back({std::move(location), indent});
  }

  // Whether the current folder lies inside `folder` by display names.
  bool HoldsCurrent(const selection::ItemPathInfo& folder) const {
    const auto& outer = folder.GetDisplayNames();
    const auto& inner = current_.GetDisplayNames();
    // A strict prefix: [Desktop, Computer] holds [Desktop, Computer, C:], but it does not hold
    // itself.
    return outer.size() < inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
  }

  void ListChildren(const shell::Pidl& folder, int indent, Listing listing) {
    for (const shell::ShellItem& item : shell::ShellFolder::Enumerate(
             folder, shell::SHCONTF_FOLDERS | shell::SHCONTF_INCLUDEHIDDEN)) {
      const shell::Pidl& child = item.pidl;
      const bool isCurrent = child == current_.GetPidl();
      // In Path mode only children whose PIDL prefixes the current folder's are kept; the
      // expansion choice below goes by display names instead.
      if (listing == Listing::Path && !current_.GetPidl().StartsWith(child)) continue;
      selection::ItemPathInfo location = selection::ItemPathInfo::FromPidl(child);
      const bool holdsCurrent = HoldsCurrent(location);
      Append(std::move(location), indent);
      // The current folder's own subfolders are never listed.
      if (isCurrent) {
        list_.selected = static_cast<int>(list_.entries.size()) - 1;
        continue;
      }
      const bool removable = shell::ShellFolder::GetAttributes(child, shell::SFGAO_REMOVABLE) != 0;
      // Computer lists all its children, and each of those expands further only when it holds the
      // current folder. When Computer's location cannot be found, it gets only the display-name
      // test like any other folder.
      if (!removable && computer_ && child == *computer_) {
        ListChildren(child, indent + 1, Listing::All);
      } else if (holdsCurrent) {
        ListChildren(child, indent + 1, Listing::Path);
      }
    }
  }

  const selection::ItemPathInfo& current_;
  const std::optional<shell::Pidl> computer_;
  FolderComboList& list_;
};

}  // namespace

FolderComboList FolderComboList::Build(const selection::ItemPathInfo& current) {
  FolderComboList list;
  ListBuilder(current, list).Build();
  return list;
}

}  // namespace Sendora
