#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "control/IControlWindow.h"
#include "selection/SelectionHost.h"
#include "selection/UploadList.h"

namespace Sendora {

// The add-files and add-folders commands of the OnePane layout: the host's pickers, then the
// chosen files into the upload pane through the filters and limits. Each dialog opens where
// the last one of its kind was left (kept for the control's lifetime, never stored).
class AddFilesDialogs final {
 public:
  AddFilesDialogs(selection::SelectionHost& host, selection::UploadList& list)
      : host_(host), list_(list) {}

  // The number of files the visitor chose (not how many passed the checks); 0 outside
  // OnePane, without a window, or when the visitor cancels.
  std::int32_t AddFiles(IAttachedWindow* window);
  // The number of files found in the chosen folder (and, when the visitor asked, its
  // sub-folders).
  std::int32_t AddFolders(IAttachedWindow* window);

 private:
  bool IsOnePane();

  selection::SelectionHost& host_;
  selection::UploadList& list_;
  std::optional<std::filesystem::path> files_location_;
  std::optional<std::filesystem::path> folders_location_;
};

}  // namespace Sendora
