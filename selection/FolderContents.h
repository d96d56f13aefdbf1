#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/shell/Pidl.h"
#include "selection/PaneItem.h"
#include "selection/SelectionHost.h"
#include "selection/UploadList.h"

namespace selection {

// Fills the folder pane with the content of a folder, and walks folders for the add-folders
// dialog. Sub-folders come first (hidden ones too, only with ShowSubfolders), then the files
// that are not hidden; each goes into the pane through the file filters.
class FolderContents final {
 public:
  enum class FillMode {
    New = 0,           // empty the pane, then add everything
    AddMissing = 1,    // add only entries the pane does not hold
    MarkExisting = 2,  // only clear the stale mark of entries that still exist
  };

  FolderContents(SelectionHost& host, UploadList& list) : host_(host), list_(list) {}

  void Fill(const shell::Pidl& folder, FillMode mode);
  // Reads the folder again: new entries are added, entries gone are removed from both panes,
  // the others keep their state (check mark, description, rotation, selection).
  void Refresh(const shell::Pidl& folder);

  // The folder's files that are not hidden (links included) into `queue`, then, with
  // `subfolders`, each sub-folder that is not hidden the same way, depth first. A folder met
  // again through a link is walked once. Returns the size of the queue.
  static std::int32_t FillQueueWithFolderContent(const shell::Pidl& folder, bool subfolders,
                                                 std::vector<std::shared_ptr<PaneItem>>& queue);

 private:
  std::vector<std::shared_ptr<PaneItem>> Gather(const shell::Pidl& folder, FillMode mode);

  SelectionHost& host_;
  UploadList& list_;
};

}  // namespace selection
