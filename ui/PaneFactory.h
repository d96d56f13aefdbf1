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
  std::function<QWidget*(ControlWindow& window)> makeTree;
  // `flags` are the pane's PaneFlag bits.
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
