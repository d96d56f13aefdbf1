/*
 * Hands out small icon numbers. Folders get a theme icon name chosen from where they sit in the
 * namespace; other items get the icon file that ShellIcon finds for them. Both paths share
 * by_name_, keyed either by theme name or by "file:" plus the path, so each lookup happens once
 * and the same picture keeps its number. A number is a position in files_, which maps it back to
 * its file.
 */
#include "platform/shell/IconIndexCache.h"

#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcon.h"

namespace shell {
namespace {

// The theme names of the icon of a folder the namespace itself provides.
std::string FolderIconName(const Pidl& item, bool open) {
  // An empty list is the desktop, and a single name is a folder directly under it.
  const std::vector<std::string> names = item.ItemNames();
  if (names.empty()) return "user-desktop";
  if (names.size() == 1) {
    const std::string& head = names[0];
    if (head == ShellFolder::kHome) return "user-home";
    if (head == ShellFolder::kDocuments) return "folder-documents";
    if (head == Pidl::kComputer) return "computer";
    if (head == ShellFolder::kNetwork) return "network-workgroup";
    if (head == ShellFolder::kTrash) return "user-trash";
    if (head == ShellFolder::kRecent) return "document-open-recent";
  }
  // Both flags are fetched in one query.
  const std::uint32_t attributes = ShellFolder::GetAttributes(item, SFGAO_REMOVABLE | SFGAO_SHARE);
  // The theme has no share emblem to lay over a folder: a shared one shows as a remote folder.
  if (attributes & SFGAO_SHARE) return "folder-remote";
  // An item directly under Computer is shown as a drive.
  if (names.size() == 2 && names[0] == Pidl::kComputer) {
    return (attributes & SFGAO_REMOVABLE) ? "drive-removable-media" : "drive-harddisk";
  }
  return open ? "folder-open" : "folder";
}

}  // namespace

int IconIndexCache::IndexOfName(const std::string& name) {
  if (const auto found = by_name_.find(name); found != by_name_.end()) return found->second;
  const std::filesystem::path file = ShellIcon::FindThemeIcon(name, size_);
  // A miss is cached as -1 too, so a name the theme lacks is not looked up again.
  int index = -1;
  if (!file.empty()) {
    index = static_cast<int>(files_.size());
    files_.push_back(file);
  }
  by_name_.emplace(name, index);
  return index;
}

int IconIndexCache::IndexOf(const Pidl& item, bool open) {
  if (ShellFolder::GetAttributes(item, SFGAO_FOLDER) & SFGAO_FOLDER) {
    const int index = IndexOfName(FolderIconName(item, open));
    // Falls back to the plain folder icon when the theme lacks the chosen name; returns -1 only
    // when that icon is missing as well.
    return index >= 0 ? index : IndexOfName("folder");
  }
  const std::filesystem::path file = ShellIcon::FindIconFile(item, size_);
  if (file.empty()) return -1;
  // The "file:" prefix keeps file paths apart from theme names in the same map.
  const std::string key = "file:" + file.string();
  if (const auto found = by_name_.find(key); found != by_name_.end()) return found->second;
  const int index = static_cast<int>(files_.size());
  files_.push_back(file);
  by_name_.emplace(key, index);
  return index;
}

std::filesystem::path IconIndexCache::FileOf(int index) const {
  // Covers -1 and any number not handed out.
  if (index < 0 || index >= static_cast<int>(files_.size())) return {};
  return files_[static_cast<std::size_t>(index)];
}

}  // namespace shell
