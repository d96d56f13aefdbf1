#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>
#include <vector>

#include "control/IControlWindow.h"

namespace ui {

// The add-files and add-folders pickers: Qt's own file dialogs (not the desktop's), modal
// over the control's window.
class FilePickers final {
 public:
  // The object name of the "Include subfolders" check box of the folder picker.
  static constexpr const char* kIncludeSubfoldersName = "includeSubfolders";

  // One filter whose description is a blank and whose patterns are FileMask's.
  static std::optional<std::vector<std::filesystem::path>> PickFiles(
      QWidget* owner, const Sendora::FilePickRequest& request);
  // A folder, and whether the visitor ticked the check box (unticked each time it opens).
  static std::optional<Sendora::FolderPick> PickFolder(QWidget* owner,
                                                       const Sendora::FolderPickRequest& request);
};

}  // namespace ui
