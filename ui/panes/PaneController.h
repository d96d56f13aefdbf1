#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <optional>

#include "ui/panes/PaneView.h"

class QKeyEvent;
class QMouseEvent;

namespace selection {
class PaneSelection;
}

namespace ui {

// What the controller asks of the pane it serves: whether input counts now, what the pane
// does, and the commands that input runs.
class PaneActions {
 public:
  // While the control is busy (a pane filling, an upload running) input does nothing.
  virtual bool Busy() const = 0;
  virtual bool HasCheckMarks() const = 0;
  virtual bool HasDragSource() const = 0;
  // Whether a press on a file toggles its check, as without a file viewer.
  virtual bool PressChecks(int index) const = 0;

  virtual void ToggleCheck(int index) = 0;
  // Space: unchecks the selected files when any of them is checked, else checks them.
  virtual void ToggleSelectedChecks() = 0;
  virtual void CheckAll(bool check) = 0;
  virtual void Rotate(int index, int degrees) = 0;
  virtual void Activate(int index) = 0;
  virtual void EditDescription(int index) = 0;
  virtual void StartDrag() = 0;
  // The keys of the clipboard and of taking files off the list; false when the pane has no
  // such command.
  virtual bool Copy() = 0;
  virtual bool Cut() = 0;
  virtual bool Paste() = 0;
  virtual bool RemoveSelected() = 0;

 protected:
  ~PaneActions() = default;
};

// Turns the mouse and the keys of whichever view shows a pane into changes of the pane's
// selection and into the pane's commands, one way for every view: clicks with Ctrl and
// Shift, the band (which keeps scrolling while the pointer rests beyond the view), dragging
// the selected files away, the rotate buttons, the check boxes, the arrow keys and the
// shortcuts.
class PaneController final : public QObject {
 public:
  PaneController(PaneActions& actions, selection::PaneSelection& selection);

  PaneActions& Actions() const { return actions_; }
  // The view whose input follows; null while the pane shows none.
  void SetView(PaneView* view);

  // Each returns whether the event was the pane's.
  bool MousePress(const QMouseEvent& event);
  bool MouseMove(const QMouseEvent& event);
  bool MouseRelease(const QMouseEvent& event);
  bool MouseDoubleClick(const QMouseEvent& event);
  bool KeyPress(const QKeyEvent& event);
  // The view lost the mouse (focus gone, window hidden): a band or a press ends unapplied.
  void Cancel();

  // The rotate button held down: its item and part; index -1 for none.
  PaneView::Hit PressedButton() const { return pressed_button_; }

 private:
  void MoveFocus(PaneView::Move move, Qt::KeyboardModifiers modifiers);
  void StartBand(QPoint point, bool toggle);
  void FollowPointer(QPoint point);
  void ExtendBand(QPoint point);
  void EndBand();

  PaneActions& actions_;
  selection::PaneSelection& selection_;
  PaneView* view_ = nullptr;
  PaneView::Hit pressed_button_;
  // A press on an item that may become a drag, where it was.
  std::optional<QPoint> drag_start_;
  // The band's first corner in content coordinates while the left button is held.
  std::optional<QPoint> band_start_;
  QPoint band_pointer_;
  QTimer auto_scroll_;
};

}  // namespace ui
