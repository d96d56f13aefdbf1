/*
 * Turns mouse and key input from whichever PaneView is set into changes of the pane's selection
 * and calls on PaneActions. A left press chooses between a tile button, a check box, a description
 * edit, a possible drag and a rubber band. Later moves either start the drag once past the drag
 * distance or stretch the band; the release finishes a button press, a click without a drag, or
 * the band. The band's start is kept in content coordinates, and a timer keeps scrolling and
 * extending it while the pointer rests above or below the view. Keys move the focus through the
 * view's Moved, or run tile commands, activation, check, selection and clipboard actions.
 */
#include "ui/panes/PaneController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "selection/PaneSelection.h"
#include "ui/panes/TileCommands.h"

namespace ui {
namespace {

using Part = PaneView::Part;
using Move = PaneView::Move;

// The band is the rectangle between its corners grown by this on every side.
constexpr int kBandGrowth = 1;
// How often the band scrolls the view while the pointer rests above or below it.
constexpr std::chrono::milliseconds kAutoScrollInterval{50};
// Degrees passed to Rotate.
constexpr int kQuarterTurn = 90;

QRect Normalised(QPoint a, QPoint b) {
  // Example: corners (30,40) and (10,20) span (10,20) to (30,40), grown to (9,19) to (31,41). A
  // band from a single point still has area and meets the item under it.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
      .adjusted(-kBandGrowth, -kBandGrowth, kBandGrowth, kBandGrowth);
}

bool IsRotate(Part part) {
  return part == Part::RotateLeft || part == Part::RotateRight;
}

// The left button turns clockwise, the right one counter-clockwise.
int TurnOf(Part part) {
  return part == Part::RotateLeft ? kQuarterTurn : -kQuarterTurn;
}

}  // namespace

PaneController::PaneController(PaneActions& actions, selection::PaneSelection& selection)
    : actions_(actions), selection_(selection) {
  // The timer starts only from FollowPointer. Each tick extends the band again from the last
  // pointer position, which scrolls once more.
  auto_scroll_.setInterval(kAutoScrollInterval);
  connect(&auto_scroll_, &QTimer::timeout, this, [this] {
    // The guard covers a tick that arrives after the band ended or the view was cleared.
    if (band_start_ && view_) ExtendBand(band_pointer_);
  });
}

void PaneController::SetView(PaneView* view) {
  // Cancel runs while view_ is still the old view, so the old band is hidden there before the
  // switch.
  Cancel();
  view_ = view;
}

void PaneController::Cancel() {
  // An empty Hit, the value HitTest returns off the items, means no button is held.
  pressed_button_ = {};
  drag_start_.reset();
  EndBand();
}

bool PaneController::MousePress(const QMouseEvent& event) {
  // While busy, presses are swallowed, so the view does not handle them either.
  if (!view_ || actions_.Busy()) return true;
  view_->TakeFocus();
  const QPoint point = event.position().toPoint();
  const PaneView::Hit hit = view_->HitTest(point);
  const int index = hit.index;
  if (event.button() != Qt::LeftButton) {
    // A right press picks the item under it for the menu that follows.
    if (event.button() == Qt::RightButton && index >= 0 && !selection_.IsSelected(index)) {
      selection_.SetFocus(index);
      selection_.SetAnchor(index);
      selection_.SelectOnly(index);
    }
    return true;
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (index >= 0) {
    // A rotate button is only remembered and repainted here; the turn happens on a release over
    // the same button.
    if (IsRotate(hit.part)) {
      pressed_button_ = hit;
      view_->Surface().update(view_->ItemRect(index));
      return true;
    }
    if (hit.part == Part::CheckBox) {
      actions_.ToggleCheck(index);
      return true;
    }
    // This test comes before the description, so on such items a press on the description toggles
    // the check instead of editing.
    if (actions_.PressChecks(index)) {
      // Without a file viewer a press anywhere on a file is a press on its box.
      selection_.SetFocus(index);
      selection_.SetAnchor(index);
      actions_.ToggleCheck(index);
      return true;
    }
    if (hit.part == Part::Description) {
      actions_.EditDescription(index);
      return true;
    }
  }
  // Shift extends from the anchor, which stays, and starts no band.
  if ((modifiers & Qt::ShiftModifier) && index >= 0) {
    selection_.SetFocus(index);
    selection_.SelectRange(selection_.AnchorIndex(), index);
    return true;
  }
  if (index >= 0) {
    selection_.SetFocus(index);
    selection_.SetAnchor(index);
  }
  // A press on a selected item keeps the selection, so a drag carries all of it. The release then
  // narrows the selection if no drag began.
  const bool keep =
      (modifiers & Qt::ControlModifier) || (index >= 0 && selection_.IsSelected(index));
  if (!keep) selection_.SelectAll(false);
  // When the pressed item was unselected, the band starts as well. The first move past the drag
  // distance ends it and drags instead.
  if (actions_.HasDragSource() && index >= 0 && view_->DragsFrom(hit.part)) {
    // Selected files may be dragged away; the band waits for the first move.
    drag_start_ = point;
    if (selection_.IsSelected(index)) return true;
  }
  // Presses on empty room also reach this, passing Ctrl as BeginBand's toggle.
  StartBand(point, (modifiers & Qt::ControlModifier) != 0);
  return true;
}

void PaneController::StartBand(QPoint point, bool toggle) {
  // The start is stored in content coordinates, so scrolling during the band keeps that corner on
  // the same content.
  band_start_ = view_->ContentPoint(point);
  selection_.BeginBand(toggle);
  FollowPointer(point);
}

void PaneController::FollowPointer(QPoint point) {
  band_pointer_ = point;
  ExtendBand(point);
  const int height = view_->Surface().height();
  // Only vertical exits scroll. The timer starts once and stops as soon as the pointer is back
  // inside.
  const bool outside = point.y() < 0 || point.y() >= height;
  if (outside && !auto_scroll_.isActive()) {
    auto_scroll_.start();
  } else if (!outside) {
    auto_scroll_.stop();
  }
}

void PaneController::ExtendBand(QPoint point) {
  // Outside the view it scrolls towards the pointer by its distance.
  const int height = view_->Surface().height();
  if (point.y() < 0) {
    // Example: 30 px above the view scrolls by -30 on each call. With height 400, y = 410 scrolls
    // by 11. The speed therefore grows with the distance.
    view_->ScrollBy(point.y());
  } else if (point.y() >= height) {
    view_->ScrollBy(point.y() - height + 1);
  }
  // Scrolling comes first, so ContentPoint already uses the new offset.
  const QRect band = Normalised(*band_start_, view_->ContentPoint(point));
  const std::vector<int> covered = view_->ItemsIn(band);
  selection_.SetBand(covered);
  // The items were found with the grown band; the frame drawn is shrunk back to the corners.
  view_->ShowBand(band.adjusted(kBandGrowth, kBandGrowth, -kBandGrowth, -kBandGrowth));
}

void PaneController::EndBand() {
  auto_scroll_.stop();
  // The timer stops even when no band is active.
  if (!band_start_) return;
  band_start_.reset();
  selection_.EndBand();
  if (view_) view_->ShowBand(QRect());
}

bool PaneController::MouseMove(const QMouseEvent& event) {
  // Moves without the left button return false, so the event is ignored and reaches the parent.
  if (!view_ || !(event.buttons() & Qt::LeftButton)) return false;
  const QPoint point = event.position().toPoint();
  if (drag_start_) {
    // Example: with a drag distance of 10, a move of (6,5) has length 11 and starts the drag.
    if ((point - *drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
      // The item is taken from the press point, not from where the pointer is now.
      const int index = view_->HitTest(*drag_start_).index;
      drag_start_.reset();
      EndBand();
      if (index >= 0) {
        // The press picks the item it was on before the files leave.
        selection_.Select(index, true);
        actions_.StartDrag();
      }
    }
    return true;
  }
  if (band_start_) FollowPointer(point);
  return true;
}

bool PaneController::MouseRelease(const QMouseEvent& event) {
  if (!view_) return false;
  const QPoint point = event.position().toPoint();
  // The pressed tile is repainted either way. The turn happens only if the release lands on the
  // same item and the same button.
  if (pressed_button_.index >= 0) {
    const PaneView::Hit pressed = std::exchange(pressed_button_, {});
    view_->Surface().update(view_->ItemRect(pressed.index));
    const PaneView::Hit released = view_->HitTest(point);
    if (released.index == pressed.index && released.part == pressed.part) {
      actions_.Rotate(pressed.index, TurnOf(pressed.part));
    }
    return true;
  }
  // This is a press on an item that never moved far enough to drag. Without Ctrl it now selects
  // only the item under the release.
  if (drag_start_) {
    // No drag: the press selects the item under it, as a band of one point would.
    drag_start_.reset();
    const int index = view_->HitTest(point).index;
    if (index >= 0 && !(event.modifiers() & Qt::ControlModifier)) selection_.SelectOnly(index);
  }
  EndBand();
  return true;
}

bool PaneController::MouseDoubleClick(const QMouseEvent& event) {
  if (!view_) return false;
  // Busy states and other buttons are swallowed. Each part runs its own action; any other part
  // activates the item.
  if (actions_.Busy() || event.button() != Qt::LeftButton) return true;
  const PaneView::Hit hit = view_->HitTest(event.position().toPoint());
  if (hit.index < 0) return true;
  switch (hit.part) {
    case Part::CheckBox:
      actions_.ToggleCheck(hit.index);
      break;
    case Part::RotateLeft:
    case Part::RotateRight:
      actions_.Rotate(hit.index, TurnOf(hit.part));
      break;
    case Part::Description:
      actions_.EditDescription(hit.index);
      break;
    default:
      actions_.Activate(hit.index);
      break;
  }
  return true;
}

void PaneController::MoveFocus(Move move, Qt::KeyboardModifiers modifiers) {
  const int focused = selection_.FocusedIndex();
  // Callers reach this only with items, so index 0 exists.
  if (focused < 0) {
    // Without a focused item the first one takes the focus and the selection.
    selection_.SetFocus(0);
    selection_.SetAnchor(0);
    selection_.SelectOnly(0);
    view_->EnsureVisible(0);
    return;
  }
  const int target = view_->Moved(focused, move);
  // A negative target changes nothing.
  if (target < 0) return;
  selection_.SetFocus(target);
  // Shift extends from the anchor. Ctrl moves only the focus, keeping the selection and the
  // anchor. Without either, the focus, anchor and selection all move.
  if (modifiers & Qt::ShiftModifier) {
    selection_.SelectRange(selection_.AnchorIndex(), target);
  } else if (!(modifiers & Qt::ControlModifier)) {
    selection_.SetAnchor(target);
    selection_.SelectOnly(target);
  }
  view_->EnsureVisible(target);
}

bool PaneController::KeyPress(const QKeyEvent& event) {
  if (!view_) return false;
  // Only Ctrl and Shift are kept, so a held Alt does not change the tests below. ctrl, shift and
  // plain are exact, so Ctrl+Shift matches none of them.
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool shift = modifiers == Qt::ShiftModifier;
  const bool plain = modifiers == Qt::NoModifier;
  const int key = event.key();
  std::optional<Move> move;
  switch (key) {
    case Qt::Key_Left:
      move = Move::Left;
      break;
    case Qt::Key_Right:
      move = Move::Right;
      break;
    case Qt::Key_Up:
      move = Move::Up;
      break;
    case Qt::Key_Down:
      move = Move::Down;
      break;
    case Qt::Key_PageUp:
      move = Move::PageUp;
      break;
    case Qt::Key_PageDown:
      move = Move::PageDown;
      break;
    case Qt::Key_Home:
      move = Move::Home;
      break;
    case Qt::Key_End:
      move = Move::End;
      break;
    default:
      break;
  }
  if (move) {
    // Navigation keys are always taken, even while busy or with no items.
    if (!actions_.Busy() && selection_.ItemCount() > 0) MoveFocus(*move, modifiers);
    return true;
  }
  // The focused tile's commands, by the keys its tooltip and menu show.
  for (const TileCommandInfo& info : kTileCommands) {
    // Each entry is matched against the full key combination, every modifier included. The first
    // match runs; being busy or having no focus swallows it.
    if (event.keyCombination() != info.key) continue;
    const int focused = selection_.FocusedIndex();
    if (actions_.Busy() || focused < 0) return true;
    switch (info.command) {
      case TileCommand::RotateClockwise:
        actions_.Rotate(focused, kQuarterTurn);
        break;
      case TileCommand::RotateCounterClockwise:
        actions_.Rotate(focused, -kQuarterTurn);
        break;
      case TileCommand::EditDescription:
        actions_.EditDescription(focused);
        break;
    }
    return true;
  }
  // Keys outside this set return false and reach the parent. A, D, C and X count only with Ctrl.
  // Delete counts with any modifiers, but only plain or Shift acts on it below.
  const bool known = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
                     (ctrl && (key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_C ||
                               key == Qt::Key_Insert || key == Qt::Key_X || key == Qt::Key_V)) ||
                     key == Qt::Key_Delete || (shift && key == Qt::Key_Insert);
  if (!known) return false;
  if (actions_.Busy()) return true;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const int focused = selection_.FocusedIndex();
    if (focused >= 0) actions_.Activate(focused);
    return true;
  }
  if (key == Qt::Key_Space) {
    // Plain Space with check marks toggles the selected items' checks. Otherwise only Ctrl+Space
    // acts; any other Space returns false.
    if (plain && actions_.HasCheckMarks()) {
      actions_.ToggleSelectedChecks();
      return true;
    }
    // Ctrl+Space turns the focused item's selection.
    const int focused = selection_.FocusedIndex();
    if (ctrl && focused >= 0) {
      selection_.SetAnchor(focused);
      selection_.Select(focused, !selection_.IsSelected(focused));
      return true;
    }
    return false;
  }
  // Reached only with Ctrl. A turns items on and D turns them off, as check marks when the pane
  // has them, else as the selection.
  if (key == Qt::Key_A || key == Qt::Key_D) {
    const bool on = key == Qt::Key_A;
    if (actions_.HasCheckMarks()) {
      actions_.CheckAll(on);
    } else {
      selection_.SelectAll(on);
    }
    return true;
  }
  // These return the action's own result, so a key the action does not handle still reaches the
  // parent.
  if (key == Qt::Key_C || (key == Qt::Key_Insert && ctrl)) return actions_.Copy();
  if (key == Qt::Key_Delete && plain) return actions_.RemoveSelected();
  if (key == Qt::Key_X || (key == Qt::Key_Delete && shift)) return actions_.Cut();
  if (key == Qt::Key_V || (key == Qt::Key_Insert && shift)) return actions_.Paste();
  return false;
}

}  // namespace ui
