#pragma once

#include "ui/PaneFactory.h"

namespace ui {

// The control window's folder and upload panes as real file panes (the tree as `base` makes
// it): each a PaneHolder in the view its property names, wired to the window and the
// control.
PaneFactory FilePanes(PaneFactory base = PaneFactory::Placeholders());

}  // namespace ui
