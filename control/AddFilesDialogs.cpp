/*
 * Runs the host's file and folder pickers in the OnePane layout and queues what the visitor chose
 * into the upload list. AddFiles takes its filter and single-or-multiple mode from the host's text
 * and integer properties. AddFolders leaves the walk of the chosen folder to FolderContents. Each
 * command keeps its own last location, so a file dialog and a folder dialog never move each
 * other's starting place.
 */
#include "control/AddFilesDialogs.h"

#include <memory>
#include <vector>

#include "platform/shell/Pidl.h"
#include "selection/FolderContents.h"

namespace Sendora {

bool AddFilesDialogs::IsOnePane() {
  return host_.GetPaneLayout() == PaneLayout::OnePane;
}

std::int32_t AddFilesDialogs::AddFiles(IAttachedWindow* window) {
  if (!window || !IsOnePane()) return 0;
  FilePickRequest request;
  request.pattern = host_.GetTextProperty(u"FileMask");
  request.multiple = host_.GetIntegerProperty(u"AllowMultipleSelection") != 0;
  // The dialog opens in the folder of the first file chosen last time; for example, after picking
  // /home/a/x.jpg the next file dialog starts in /home/a.
  if (files_location_) request.initialFolder = files_location_->parent_path();
  const std::optional<std::vector<std::filesystem::path>> chosen = window->PickFiles(request);
  if (!chosen || chosen->empty()) return 0;
  std::vector<std::shared_ptr<selection::PaneItem>> queue;
  for (const auto& path : *chosen) {
    // In single-selection mode the upload pane is emptied first, so the chosen file replaces the
    // pane's contents instead of joining them.
    if (!request.multiple) list_.ClearPane(selection::UploadList::PaneKind::Upload);
    queue.push_back(std::make_shared<selection::PaneItem>(path));
  }
  // Every chosen path is handed over in one call; the count returned below is the number chosen,
  // whatever AddItems accepts.
  list_.AddItems(queue);
  // chosen is non-empty here, because an empty choice returned 0 above.
  files_location_ = chosen->front();
  return static_cast<std::int32_t>(chosen->size());
}

std::int32_t AddFilesDialogs::AddFolders(IAttachedWindow* window) {
  if (!window || !IsOnePane()) return 0;
  FolderPickRequest request;
  request.includeSubfoldersText = host_.GetTextProperty(u"IncludeSubfoldersText");
  if (folders_location_) request.initialFolder = *folders_location_;
  const std::optional<FolderPick> chosen = window->PickFolder(request);
  if (!chosen) return 0;
  std::vector<std::shared_ptr<selection::PaneItem>> queue;
  // The count comes from the folder walk, not from how many items the upload list takes.
  const std::int32_t found = selection::FolderContents::FillQueueWithFolderContent(
      shell::Pidl::FromPath(chosen->folder), chosen->includeSubfolders, queue);
  list_.AddItems(queue);
  folders_location_ = chosen->folder;
  return found;
}

}  // namespace Sendora
