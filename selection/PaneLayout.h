#pragma once

#include <cstdint>

namespace selection {

// Which panes the control shows, as the PaneLayout property stores it: the upload pane alone;
// the tree and the folder pane, whose checked files are the upload list; or the tree, the
// folder pane and the upload pane.
enum class PaneLayout : std::int32_t { OnePane = 0, TwoPanes = 1, ThreePanes = 2 };

}  // namespace selection
