#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace ui {

class ControlWindow;

// The three panes of the control window. The window decides when each exists and where it
// goes; what a pane is comes from here, so the folder tree and the list views plug in
// without touching the layout. A made pane is a child of the window and is deleted by it.
struct PaneFactory {
  // The folder pane's and the upload pane's flags, given when the pane is made.
  enum PaneFlags : std::uint32_t {
    kCheckBoxes = 0x01,
    kDescriptions = 0x02,
    kFolderPaneBase = 0x28,
    kUploadPaneBase = 0x74,
  };

  std::function<QWidget*(ControlWindow& window)> makeTree;
  std::function<QWidget*(ControlWindow& window, std::uint32_t flags)> makeFolderPane;
  std::function<QWidget*(ControlWindow& window, std::uint32_t flags)> makeUploadPane;

  // Plain panes in the pane background colour with the pane's border style, until the real
  // views replace them.
  static PaneFactory Placeholders();
  // The real folder tree and the placeholders for the two list panes; FilePanes (ui/panes)
  // puts the file panes in their place.
  static PaneFactory Standard();
};

}  // namespace ui
