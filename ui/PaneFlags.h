#pragma once

#include <cstdint>

namespace ui {

// What a file pane does besides showing its items, given to it when it is made.
enum PaneFlag : std::uint32_t {
  kCheckMarks = 0x01,    // each file has a check box; the checked files are the upload list
  kDescriptions = 0x02,  // tiles show the description line
  kDropTarget = 0x04,    // files dropped on the pane join it
  kDragSource = 0x08,    // the selected files can be dragged away
  kLimitCheck = 0x10,    // files that join are checked against the upload limits
  kEditingKeys = 0x20,   // the keys that copy, cut, paste and delete
  kUploadPane = 0x40,
};

// The flags of each pane before the layout adds check marks and descriptions.
inline constexpr std::uint32_t kFolderPaneFlags = kEditingKeys | kDragSource;
inline constexpr std::uint32_t kUploadPaneFlags =
    kUploadPane | kEditingKeys | kLimitCheck | kDropTarget;

}  // namespace ui
