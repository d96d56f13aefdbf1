#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "selection/ObserverList.h"

namespace selection {

class Pane;
class PaneItem;

// Which items of one pane are selected, which has the focus, which anchors a range, and the
// band being drawn over them: the one record of it that every view of the pane reads, that
// the pane's controller and script write, and that tells its observers of each change.
// Items are held by address; the pane tells it when one leaves. Window thread only.
class PaneSelection final {
 public:
  class Observer {
   public:
    virtual void SelectionChanged(PaneSelection& selection) = 0;

   protected:
    ~Observer() = default;
  };

  explicit PaneSelection(const Pane& pane) : pane_(pane) {}
  PaneSelection(const PaneSelection&) = delete;
  PaneSelection& operator=(const PaneSelection&) = delete;

  bool IsSelected(const PaneItem& item) const { return selected_.contains(&item); }
  bool IsSelected(int index) const;
  std::size_t Count() const { return selected_.size(); }
  // The items of the pane, selected or not.
  std::size_t ItemCount() const;
  // The selected items that are files, not folders.
  std::size_t FileCount() const;
  // The selected items in the pane's order.
  std::vector<std::shared_ptr<PaneItem>> Items() const;
  // -1 when no item has the focus or anchors a range.
  int FocusedIndex() const { return IndexOf(focused_); }
  int AnchorIndex() const { return IndexOf(anchor_); }
  const PaneItem* Focused() const { return focused_; }

  // Each operation tells the observers once, and only when something changed.
  void Select(const PaneItem& item, bool on);
  void Select(int index, bool on);
  // Only the item at `index` (none for -1) is selected.
  void SelectOnly(int index);
  // Only the items from `from` to `to`, both included, in either order; `from` -1 is `to`.
  void SelectRange(int from, int to);
  void SelectAll(bool on);
  void Invert();
  void SetFocus(int index);
  void SetFocus(const PaneItem* item);
  void SetAnchor(int index);

  // A band over the items: while it is drawn, the items it covers are selected on top of what
  // was selected when it began, or with `toggle` have their state turned against it.
  void BeginBand(bool toggle);
  void SetBand(std::span<const int> indexes);
  void EndBand();
  bool InBand() const { return in_band_; }

  // The item has left the pane.
  void Forget(const PaneItem& item);
  // Every item has left the pane.
  void Reset();

  // Observers are not owned; each is held once and must leave before it goes.
  void AddObserver(Observer& observer) { observers_.Add(observer); }
  void RemoveObserver(Observer& observer) { observers_.Remove(observer); }

 private:
  using Set = std::unordered_set<const PaneItem*>;

  int IndexOf(const PaneItem* item) const;
  const PaneItem* At(int index) const;
  // Takes `selected` as the selection; tells the observers when it or the focus changed.
  void Take(Set selected, bool focusChanged = false);
  void Tell();

  const Pane& pane_;
  Set selected_;
  const PaneItem* focused_ = nullptr;
  const PaneItem* anchor_ = nullptr;
  bool in_band_ = false;
  bool band_toggles_ = false;
  Set band_base_;
  ObserverList<Observer> observers_;
};

}  // namespace selection
