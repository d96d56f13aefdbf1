#pragma once

class QDialog;

namespace ui {

// Runs `dialog` modally and, when it closes, gives the keyboard focus back to the widget that
// had it, its window made active again: the window system does not always do so, and a
// keyboard user would be left with no focus at all. The dialog may be gone on return.
int ExecKeepingFocus(QDialog& dialog);

}  // namespace ui
