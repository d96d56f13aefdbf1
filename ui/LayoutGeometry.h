#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>

#include "selection/PaneLayout.h"

namespace ui {

// The children of the control window, in tab order (the order the layout stacks them).
enum class Child : std::uint8_t {
  Tree,
  DeleteButton,
  AddFilesButton,
  AddFoldersButton,
  StopButton,
  SelectAllButton,
  DeselectAllButton,
  SendButton,
  FolderPane,
  PasteButton,
  AddButton,
  AddAllButton,
  RemoveButton,
  RemoveAllButton,
  UploadPane,
  StatusPane,
};
inline constexpr std::size_t kChildCount = 16;

using selection::PaneLayout;

// Everything the division of the client area depends on. A button's size is empty when the
// button does not exist.
struct LayoutInput {
  int width = 0;
  int height = 0;
  int padding = 0;
  PaneLayout arrangement = PaneLayout::ThreePanes;
  std::int32_t treePaneWidth = 0;     // -1: no tree
  std::int32_t folderPaneHeight = 0;  // -1: the folder pane fills the height
  bool showButtons = false;           // false too when its four captions are all empty
  bool showDeleteButton = false;
  bool showUploadListButtons = false;
  bool showStatusPane = false;
  bool allowMultipleSelection = false;
  // Height of "Asd" in the button font.
  int textHeight = 0;
  std::array<QSize, kChildCount> buttonSizes{};

  QSize& Size(Child child) { return buttonSizes[static_cast<std::size_t>(child)]; }
  QSize Size(Child child) const { return buttonSizes[static_cast<std::size_t>(child)]; }
};

// Where each child goes (an empty rectangle for a child that is not placed) and the pane sizes
// the layout obtained, which the two size properties read back.
struct LayoutResult {
  std::array<QRect, kChildCount> rects{};
  bool placed[kChildCount] = {};
  std::int32_t treePaneWidth = -1;
  std::int32_t folderPaneHeight = -1;
  bool folderPaneFills = false;
  int topRowHeight = 0;
  int middleRowHeight = 0;

  QRect Rect(Child child) const { return rects[static_cast<std::size_t>(child)]; }
  bool IsPlaced(Child child) const { return placed[static_cast<std::size_t>(child)]; }
};

// Splits the client area among the children. Rectangles are never negative in size and
// never reach outside the client area, whatever the window size and the properties.
LayoutResult ComputeLayout(const LayoutInput& input);

// The gap between the panes and between buttons, and the height of the status strip.
inline constexpr int kGap = 5;
inline constexpr int kStatusStripHeight = 27;
inline constexpr int kMinimumPaneSize = 50;
inline constexpr int kDefaultFolderPaneHeight = 300;

}  // namespace ui
