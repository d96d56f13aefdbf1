#pragma once

namespace ui {

// A pane that shows one of the control's item lists. The lists change behind its back too
// (script, buttons, uploads); the window tells it so after each change.
class ListPane {
 public:
  virtual void ListChanged() = 0;

 protected:
  ~ListPane() = default;
};

}  // namespace ui
