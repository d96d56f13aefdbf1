/*
 * Exposes each ThumbnailGrid to assistive clients as a list whose children are its tiles. Factory
 * gives Qt a GridInterface for a grid. That interface makes TileInterfaces on demand, registers
 * them with Qt, keeps their ids by index, and deletes them when the items change or when it goes.
 * A tile remembers the item it was made for and turns invalid once the pane holds another item at
 * its index. The grid calls ItemsChanged, MarksChanged and FocusEntered; they act only while a
 * client listens. MarksChanged compares the current marks against remembered ones and sends one
 * event per change.
 */
#include "ui/panes/GridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <unordered_map>

#include "selection/Pane.h"
#include "selection/PaneItem.h"
#include "selection/PaneSelection.h"
#include "ui/panes/ItemMarks.h"
#include "ui/panes/PaneController.h"
#include "ui/panes/ThumbnailGrid.h"
#include "ui/panes/TileCommands.h"

namespace ui::grid_accessible {
namespace {

using selection::PaneItem;
// Degrees passed to Rotate; the negative value turns counter-clockwise.
constexpr int kQuarterTurn = 90;

QString FromUtf16(const std::u16string& text) {
  // The length is passed explicitly, so no terminator is needed.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class GridInterface;

// One tile as a list item. It stands for the item it was made for: once the grid holds other
// items it is no longer valid, and the grid drops it.
class TileInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TileInterface(GridInterface& parent, ThumbnailGrid& grid, int index)
      : parent_(parent), grid_(&grid), index_(index), item_(ItemAt(grid, index)) {}

  int Index() const { return index_; }

  // The QPointer becomes null once the grid is deleted. If an item is removed and the rest shift
  // down, the pointer at this index differs, so the tile turns invalid.
  bool isValid() const override { return grid_ && ItemAt(*grid_, index_) == item_ && item_; }
  // A tile has no QObject of its own, so events about it are sent on the grid with the tile's
  // index as the child.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override;
  // Only the action interface is offered, so clients see the tile's actions and nothing more.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  // QAccessibleActionInterface
  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString& name) const override;

 private:
  static PaneItem* ItemAt(ThumbnailGrid& grid, int index) {
    const auto& items = grid.GetPane().Items();
    // Returns null for an index outside the pane's items.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index].get() : nullptr;
  }
  LimitBreak Broken() const {
    // Dereferences the item, so it is called only after isValid has passed.
    return BrokenLimit(grid_->Limits(), grid_->Settings().limits, *item_);
  }
  bool Checkable() const {
    // A tile is checkable only when the grid shows check marks, it is not a folder, and it breaks
    // no limit.
    return grid_->HasCheckMarks() && !item_->IsFolder() && Broken() == LimitBreak::None;
  }
  bool Rotatable() const { return CanRotate(grid_->Settings(), Broken(), *item_); }
  bool Describable() const {
    const PaneSettings& settings = grid_->Settings();
    return settings.showDescriptions && !settings.descriptionsReadOnly && !item_->IsFolder() &&
           Broken() == LimitBreak::None;
  }
  PaneActions* Actions() const {
    // Null without a controller, in which case doAction can still set the focus and nothing else.
    return grid_->Controller() ? &grid_->Controller()->Actions() : nullptr;
  }

  GridInterface& parent_;
  QPointer<ThumbnailGrid> grid_;
  int index_;
  PaneItem* item_;
};

// The grid as a list of its tiles. Qt keeps one per grid while clients listen and deletes it
// with the grid; the tiles it made go with it.
class GridInterface final : public QAccessibleWidget {
 public:
  explicit GridInterface(ThumbnailGrid& grid)
      : QAccessibleWidget(&grid, QAccessible::List), grid_(grid) {
    // Remembering the marks now means the first MarksChanged reports only changes made after the
    // interface exists.
    Remember();
  }
  ~GridInterface() override { DropTiles(); }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = grid_.Settings().allowMultipleSelection;
    return state;
  }
  // Children are counted from the pane's items, so a tile's index is its item's index.
  int childCount() const override { return static_cast<int>(grid_.GetPane().Size()); }
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* tile = dynamic_cast<const TileInterface*>(child);
    // Only a tile of this grid that still stands for its item gets an index; anything else gets
    // -1.
    return tile && tile->parent() == this && tile->isValid() ? tile->Index() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Qt passes screen coordinates. A point outside the viewport gives nothing, and a miss in
    // HitTest gives an index that child() rejects.
    const QPoint point = grid_.viewport()->mapFromGlobal(QPoint(x, y));
    if (!grid_.viewport()->rect().contains(point)) return nullptr;
    return child(grid_.HitTest(point).index);
  }
  QAccessibleInterface* focusChild() const override {
    // A FocusedIndex of -1 also gives null, through child's range check.
    return grid_.hasFocus() ? child(grid_.GetPane().Selection().FocusedIndex()) : nullptr;
  }

  // The items are others: every tile made so far stands for something gone.
  void ItemsChanged() {
    // The old tiles are deleted before the marks are read afresh, and the reorder event then tells
    // clients to ask for the children again.
    DropTiles();
    Remember();
    QAccessibleEvent reorder(&grid_, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }

  // Tells what changed since last time: each tile whose check mark, selection or text
  // changed, the selection as a whole, the focus.
  void MarksChanged() {
    const auto& items = grid_.GetPane().Items();
    const selection::PaneSelection& selection = grid_.GetPane().Selection();
    bool selectionChanged = false;
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
      const PaneItem& item = *items[index];
      const Marks now = MarksOf(item);
      auto found = marks_.find(&item);
      // An item not seen before is only recorded; no event is sent for it.
      if (found == marks_.end()) {
        marks_.emplace(&item, now);
        continue;
      }
      // Stores the new marks and returns the old ones for comparison.
      const Marks before = std::exchange(found->second, now);
      if (before.checked != now.checked || before.selected != now.selected) {
        QAccessible::State changed;
        changed.checked = before.checked != now.checked;
        // One state-change event carries both flags, each set only if it changed, so ticking and
        // selecting a tile together send a single event.
        changed.selected = before.selected != now.selected;
        QAccessibleStateChangeEvent event(&grid_, changed);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
      }
      if (before.description != now.description) {
        QAccessibleEvent event(&grid_, QAccessible::DescriptionChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
      }
      // Any tile whose selection changed triggers one SelectionWithin for the whole list after the
      // loop.
      selectionChanged = selectionChanged || before.selected != now.selected;
    }
    if (selectionChanged) {
      QAccessibleEvent event(&grid_, QAccessible::SelectionWithin);
      QAccessible::updateAccessibility(&event);
    }
    const PaneItem* focused = selection.Focused();
    if (focused != focused_) {
      focused_ = focused;
      // The remembered focus is updated even without keyboard focus, so a later change is not
      // reported twice.
      if (grid_.hasFocus()) FocusEntered();
    }
  }

  void FocusEntered() {
    const int index = grid_.GetPane().Selection().FocusedIndex();
    // With no focused item there is no child to report.
    if (index < 0) return;
    QAccessibleEvent event(&grid_, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
  }

  ThumbnailGrid& Grid() const { return grid_; }

 private:
  struct Marks {
    bool checked = false;
    bool selected = false;
    std::u16string description;
  };
  Marks MarksOf(const PaneItem& item) const {
    return {item.IsChecked(), grid_.GetPane().Selection().IsSelected(item), item.GetDescription()};
  }
  void Remember() {
    marks_.clear();
    for (const auto& item : grid_.GetPane().Items()) marks_.emplace(item.get(), MarksOf(*item));
    focused_ = grid_.GetPane().Selection().Focused();
  }
  void DropTiles() {
    // Deleting through Qt also deletes the tile objects.
    for (const auto& [index, id] : tiles_) QAccessible::deleteAccessibleInterface(id);
    tiles_.clear();
  }

  ThumbnailGrid& grid_;
  // Mutable because child() is const yet makes and caches tiles.
  mutable std::unordered_map<int, QAccessible::Id> tiles_;
  std::unordered_map<const PaneItem*, Marks> marks_;
  const PaneItem* focused_ = nullptr;
};

QAccessibleInterface* GridInterface::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (auto found = tiles_.find(index); found != tiles_.end()) {
    QAccessibleInterface* tile = QAccessible::accessibleInterface(found->second);
    // A cached tile is reused only while it is valid; for example, when the item at index 3 is
    // replaced, the old tile is deleted and a new one made.
    if (tile && tile->isValid()) return tile;
    QAccessible::deleteAccessibleInterface(found->second);
    tiles_.erase(found);
  }
  // child() is const, but the tile keeps a non-const reference to its parent.
  auto* tile = new TileInterface(const_cast<GridInterface&>(*this), grid_, index);
  // Registering hands the tile to Qt; the id is kept so it can be found and deleted later.
  tiles_.emplace(index, QAccessible::registerAccessibleInterface(tile));
  return tile;
}

QWindow* TileInterface::window() const {
  return parent_.window();
}

QAccessibleInterface* TileInterface::parent() const {
  return &parent_;
}

QString TileInterface::text(QAccessible::Text kind) const {
  if (!isValid()) return {};
  switch (kind) {
    case QAccessible::Name:
      return FromUtf16(item_->GetShownName());
    case QAccessible::Description: {
      const LimitBreak broken = Broken();
      // A tile that breaks a limit describes the limit instead of its own description.
      if (broken != LimitBreak::None) return LimitBreakText(grid_->Settings(), broken);
      return FromUtf16(item_->GetDescription());
    }
    default:
      return {};
  }
}

QRect TileInterface::rect() const {
  if (!isValid()) return {};
  const QRect tile = grid_->TileViewportRect(index_);
  // The tile's viewport rectangle is moved into screen coordinates with its size unchanged.
  return QRect(grid_->viewport()->mapToGlobal(tile.topLeft()), tile.size());
}

QAccessible::State TileInterface::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  const selection::PaneSelection& selection = grid_->GetPane().Selection();
  state.selectable = true;
  state.focusable = true;
  state.selected = selection.IsSelected(*item_);
  // A tile is focused only while the grid itself has keyboard focus.
  state.focused = grid_->hasFocus() && selection.Focused() == item_;
  if (Checkable()) {
    state.checkable = true;
    state.checked = item_->IsChecked();
  }
  // A tile scrolled out of the viewport is reported as invisible and offscreen.
  if (!grid_->viewport()->rect().intersects(grid_->TileViewportRect(index_))) {
    state.invisible = true;
    state.offscreen = true;
  }
  return state;
}

QStringList TileInterface::actionNames() const {
  if (!isValid()) return {};
  // Setting the focus is always offered; the other actions depend on the item and the settings.
  QStringList names{setFocusAction()};
  if (Checkable()) names << toggleAction();
  if (Rotatable()) {
    names << NameOf(TileCommand::RotateClockwise) << NameOf(TileCommand::RotateCounterClockwise);
  }
  if (Describable()) names << NameOf(TileCommand::EditDescription);
  return names;
}

void TileInterface::doAction(const QString& name) {
  // Only the names offered right now run, so an action the tile no longer allows is ignored.
  if (!isValid() || !actionNames().contains(name)) return;
  PaneActions* actions = Actions();
  if (name == setFocusAction()) {
    selection::PaneSelection& selection = grid_->GetPane().Selection();
    // A reader may pick a tile of a window that is not the active one: it comes forward.
    grid_->activateWindow();
    grid_->setFocus(Qt::OtherFocusReason);
    // Like a click: focus, anchor and selection all move to this tile, and the grid scrolls to it.
    selection.SetFocus(index_);
    selection.SetAnchor(index_);
    selection.SelectOnly(index_);
    grid_->EnsureVisible(index_);
  } else if (!actions) {
    return;
  } else if (name == toggleAction()) {
    actions->ToggleCheck(index_);
  } else if (name == NameOf(TileCommand::RotateClockwise)) {
    actions->Rotate(index_, kQuarterTurn);
  } else if (name == NameOf(TileCommand::RotateCounterClockwise)) {
    actions->Rotate(index_, -kQuarterTurn);
  } else if (name == NameOf(TileCommand::EditDescription)) {
    // The editor is modal: it runs after the client's call has returned, not inside it.
    QTimer::singleShot(0, grid_.data(), [grid = grid_, index = index_] {
      if (grid && grid->Controller()) grid->Controller()->Actions().EditDescription(index);
    });
  }
}

QStringList TileInterface::keyBindingsForAction(const QString& name) const {
  // Toggling is bound to Space; the other actions take their keys from the tile command table,
  // matched by name.
  if (name == toggleAction()) return {QKeySequence(Qt::Key_Space).toString()};
  for (const TileCommandInfo& info : kTileCommands) {
    if (name == QLatin1String(info.name)) return {KeyOf(info.command).toString()};
  }
  return {};
}

GridInterface* Existing(ThumbnailGrid& grid) {
  // Only a listening client makes interfaces; without one there is nothing to tell.
  if (!QAccessible::isActive()) return nullptr;
  // Gives null when the grid's interface is not a GridInterface.
  return dynamic_cast<GridInterface*>(QAccessible::queryAccessibleInterface(&grid));
}

}  // namespace

// Qt asks about every object, also the browser engine's, whose classes carry no type
// information: the class name decides before anything is called on the object.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className != QLatin1String(ThumbnailGrid::staticMetaObject.className())) return nullptr;
  // The class name has matched, so the object is taken to be a ThumbnailGrid.
  return new GridInterface(*static_cast<ThumbnailGrid*>(object));
}

void ItemsChanged(ThumbnailGrid& grid) {
  // Each of these three entry points does nothing when Existing gives null.
  if (GridInterface* grid_interface = Existing(grid)) grid_interface->ItemsChanged();
}

void MarksChanged(ThumbnailGrid& grid) {
  if (GridInterface* grid_interface = Existing(grid)) grid_interface->MarksChanged();
}

void FocusEntered(ThumbnailGrid& grid) {
  if (GridInterface* grid_interface = Existing(grid)) grid_interface->FocusEntered();
}

}  // namespace ui::grid_accessible
