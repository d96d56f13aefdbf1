#pragma once

#include "control/Enumerations.h"

namespace ui {

// A pane that shows one of the control's item lists. The lists change behind its back too
// (script, buttons, uploads); the window tells it so after each change, and passes on the
// properties that change how it shows them.
class ListPane {
 public:
  virtual void ListChanged() = 0;
  // FolderView or UploadView was written: the pane shows its items in `view`.
  virtual void ShowView(Sendora::ListView view) = 0;
  // Brackets around filling the pane; they nest. Within them the pane shows "Loading
  // files..." and only the outermost end shows the items it then holds.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

 protected:
  ~ListPane() = default;
};

}  // namespace ui
