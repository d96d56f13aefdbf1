/*
 * Builds the two pane factories. Placeholders gives every pane a PlaceholderPane framed by that
 * pane's own border-style property. Standard starts from those and swaps only the tree maker for a
 * FolderTree, so the folder and upload panes stay placeholders.
 */
#include "ui/PaneFactory.h"

#include "control/Sendora3.h"
#include "ui/ControlWindow.h"
#include "ui/FolderTree.h"
#include "ui/PlaceholderPane.h"

namespace ui {

PaneFactory PaneFactory::Placeholders() {
  using Sendora::PropertyId;
  // make captures one border-style id per list pane and ignores the pane flags it is given.
  const auto make = [](PropertyId borderStyle) {
    return [borderStyle](ControlWindow& window, std::uint32_t) -> QWidget* {
      return new PlaceholderPane(&window, window.Control().Properties(), borderStyle);
    };
  };
  PaneFactory factory;
  factory.makeTree = [](ControlWindow& window) -> QWidget* {
    return new PlaceholderPane(&window, window.Control().Properties(),
                               PropertyId::TreePaneBorderStyle);
  };
  factory.makeFolderPane = make(PropertyId::FolderPaneBorderStyle);
  factory.makeUploadPane = make(PropertyId::UploadPaneBorderStyle);
  return factory;
}

PaneFactory PaneFactory::Standard() {
  PaneFactory factory = Placeholders();
  factory.makeTree = [](ControlWindow& window) -> QWidget* {
    return new FolderTree(window.Control(), &window);
  };
  return factory;
}

}  // namespace ui
