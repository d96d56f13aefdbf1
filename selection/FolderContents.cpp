/*
 * Lists a folder into the folder pane, and walks folder trees into an upload queue. Gather
 * enumerates the folder and, outside New mode, matches each entry to the pane by the bytes of its
 * item list, clearing the stale mark of each match. Fill and Refresh build on Gather, and Refresh
 * first marks every entry stale so that whatever stays marked is gone from disk. Both run inside a
 * FillingScope. Walk is separate: it recurses through sub-folders and remembers each folder's
 * device and inode.
 */
#include "selection/FolderContents.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellFolder.h"

namespace selection {
namespace {

using Kind = UploadList::PaneKind;

// The item list's bytes as a hash key: two entries match only when their bytes are equal.
std::string Key(const shell::Pidl& pidl) {
  const auto& bytes = pidl.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Marks the filling of the folder pane for its whole span.
class FillingScope {
 public:
  explicit FillingScope(UploadList& list) : list_(list), was_(list.IsFilling()) {
    list_.SetFilling(true);
  }
  // Restores the earlier flag, so a scope inside another leaves it set.
  ~FillingScope() { list_.SetFilling(was_); }

 private:
  UploadList& list_;
  bool was_;
};

std::shared_ptr<PaneItem> MakeEntry(shell::ShellItem& found) {
  // Read before the pidl is moved into the item; inside the same call the order of the arguments
  // would not guarantee this.
  std::u16string name = shell::ShellFolder::GetDisplayName(found.pidl);
  return std::make_shared<PaneItem>(std::move(found.pidl), std::move(found.path), found.folder,
                                    std::move(name));
}

void Walk(const shell::Pidl& folder, bool subfolders, std::set<std::pair<dev_t, ino_t>>& seen,
          std::vector<std::shared_ptr<PaneItem>>& queue) {
  const auto path = shell::ShellFolder::GetPath(folder);
  if (path) {
    struct stat info {};
    // A folder whose identity was already recorded is skipped, so a link back to an ancestor
    // cannot loop; a folder that cannot be stat'ed is walked without being recorded.
    if (::stat(path->c_str(), &info) == 0 && !seen.insert({info.st_dev, info.st_ino}).second) {
      return;
    }
  }
  std::vector<shell::ShellItem> found =
      shell::ShellFolder::Enumerate(folder, shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS);
  for (shell::ShellItem& item : found) {
    if (item.folder || item.path.empty()) continue;
    // One bad item must not end the walk.
    Pixova::CatchAll([&] {
      Pixova::PassLibraryExceptions(
          [&] { queue.push_back(std::make_shared<PaneItem>(item.path)); },
          Pixova::Location(u"FillQueueWithFolderContent", u"selection/FolderContents.cpp", 0));
    });
  }
  // Files of this folder are queued before any sub-folder is entered, and the one enumeration is
  // reused.
  if (!subfolders) return;
  for (const shell::ShellItem& item : found) {
    if (item.folder) Walk(item.pidl, subfolders, seen, queue);
  }
}

}  // namespace

std::vector<std::shared_ptr<PaneItem>> FolderContents::Gather(const shell::Pidl& folder,
                                                              FillMode mode) {
  const Pane& pane = list_.GetPane(Kind::Folder);
  std::unordered_map<std::string, PaneItem*> existing;
  if (mode != FillMode::New) {
    existing.reserve(pane.Size());
    for (const auto& item : pane.Items()) existing.emplace(Key(item->GetItemId()), item.get());
  }
  const bool showFolders = host_.GetIntegerProperty(u"ShowSubfolders") != 0;
  const std::uint32_t flags = shell::SHCONTF_NONFOLDERS | shell::SHCONTF_INCLUDEHIDDEN |
                              (showFolders ? shell::SHCONTF_FOLDERS : 0);
  std::vector<std::shared_ptr<PaneItem>> queue;
  for (shell::ShellItem& found : shell::ShellFolder::Enumerate(folder, flags)) {
    // Hidden sub-folders are shown, hidden files are not.
    if (found.hidden && !found.folder) continue;
    if (mode != FillMode::New) {
      // An entry already in the pane is kept as it is, with its stale mark cleared.
      if (const auto it = existing.find(Key(found.pidl)); it != existing.end()) {
        it->second->SetStale(false);
        continue;
      }
      if (mode == FillMode::MarkExisting) continue;
    }
    queue.push_back(MakeEntry(found));
  }
  return queue;
}

void FolderContents::Fill(const shell::Pidl& folder, FillMode mode) {
  const FillingScope filling(list_);
  if (mode == FillMode::New) list_.ClearPane(Kind::Folder);
  std::vector<std::shared_ptr<PaneItem>> found = Gather(folder, mode);
  if (mode != FillMode::MarkExisting) list_.InsertIntoFolderPane(found);
  list_.CountChanged();
}

void FolderContents::Refresh(const shell::Pidl& folder) {
  if (!list_.HasFolderPane()) return;
  const FillingScope filling(list_);
  Pane& pane = list_.GetPane(Kind::Folder);
  for (const auto& item : pane.Items()) item->SetStale(true);
  std::vector<std::shared_ptr<PaneItem>> added = Gather(folder, FillMode::AddMissing);
  // Copies, because removing items changes the panes being walked.
  const std::vector<std::shared_ptr<PaneItem>> before = pane.Items();
  for (const auto& item : before) {
    if (!item->IsStale()) continue;
    item->SetStale(false);
    list_.RemoveFromPane(Kind::Folder, *item);
    // The same file chosen for upload goes too.
    const std::vector<std::shared_ptr<PaneItem>> chosen = list_.GetPane(Kind::Upload).Items();
    for (const auto& other : chosen) {
      // Upload entries match by path; a folder entry removes nothing from the upload pane.
      if (!item->IsFolder() && other->GetPath() == item->GetPath()) {
        list_.RemoveFromPane(Kind::Upload, *other);
      }
    }
  }
  list_.InsertIntoFolderPane(added);
  list_.CountChanged();
}

std::int32_t FolderContents::FillQueueWithFolderContent(
    const shell::Pidl& folder, bool subfolders, std::vector<std::shared_ptr<PaneItem>>& queue) {
  std::set<std::pair<dev_t, ino_t>> seen;
  Walk(folder, subfolders, seen, queue);
  // The count includes items the queue held before the call.
  return static_cast<std::int32_t>(queue.size());
}

}  // namespace selection
