/*
 * Keeps one pane's selection as a set of item addresses and turns indexes into items through the
 * pane's current item list on every call. Each change to the selection builds a whole new set and
 * passes it to Take, which compares it with the current set and calls Tell only when the contents
 * differ; focus changes call Tell themselves. A band works in three steps: BeginBand saves a copy
 * of the selection, each SetBand rebuilds the selection from that copy, and EndBand drops it.
 * Forget and Reset remove the addresses of items that leave the pane, so no stored pointer
 * outlives its item.
 */
#include "selection/PaneSelection.h"

#include <algorithm>

#include "selection/Pane.h"

namespace selection {

// A linear search by address: null or an item the pane does not hold gives -1, which is how
// FocusedIndex and AnchorIndex report none.
int PaneSelection::IndexOf(const PaneItem* item) const {
  if (!item) return -1;
  const auto& items = pane_.Items();
  const auto found = std::find_if(items.begin(), items.end(),
                                  [item](const auto& entry) { return entry.get() == item; });
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// An index outside 0..size-1 gives null, so callers can pass -1 or an index past the end and have
// it ignored.
const PaneItem* PaneSelection::At(int index) const {
  const auto& items = pane_.Items();
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index].get() : nullptr;
}

bool PaneSelection::IsSelected(int index) const {
  const PaneItem* item = At(index);
  return item && IsSelected(*item);
}

std::size_t PaneSelection::ItemCount() const {
  return pane_.Size();
}

// Dereferences each stored address, which relies on Forget and Reset having removed items that
// left the pane.
std::size_t PaneSelection::FileCount() const {
  return static_cast<std::size_t>(std::count_if(
      selected_.begin(), selected_.end(), [](const PaneItem* item) { return !item->IsFolder(); }));
}

// Walks the pane instead of the set because the unordered set has no useful order; the result
// follows pane order and shares ownership of each item.
std::vector<std::shared_ptr<PaneItem>> PaneSelection::Items() const {
  std::vector<std::shared_ptr<PaneItem>> items;
  if (selected_.empty()) return items;
  items.reserve(selected_.size());
  for (const auto& item : pane_.Items()) {
    if (selected_.contains(item.get())) items.push_back(item);
  }
  return items;
}

void PaneSelection::Take(Set selected, bool focusChanged) {
  if (selected == selected_ && !focusChanged) return;
  selected_ = std::move(selected);
  Tell();
}

void PaneSelection::Select(const PaneItem& item, bool on) {
  // Items the pane does not hold, and requests that change nothing, return without a notification.
  if (IndexOf(&item) < 0 || IsSelected(item) == on) return;
  Set selected = selected_;
  if (on) {
    selected.insert(&item);
  } else {
    selected.erase(&item);
  }
  Take(std::move(selected));
}

void PaneSelection::Select(int index, bool on) {
  if (const PaneItem* item = At(index)) Select(*item, on);
}

void PaneSelection::SelectOnly(int index) {
  Set selected;
  if (const PaneItem* item = At(index)) selected.insert(item);
  Take(std::move(selected));
}

// For example, (-1, 3) selects only item 3, and (5, 2) selects items 2 to 5; max(low, 0) skips
// negative indexes, and At skips indexes past the end.
void PaneSelection::SelectRange(int from, int to) {
  if (from < 0) from = to;
  const auto [low, high] = std::minmax(from, to);
  Set selected;
  for (int index = std::max(low, 0); index <= high; ++index) {
    if (const PaneItem* item = At(index)) selected.insert(item);
  }
  Take(std::move(selected));
}

void PaneSelection::SelectAll(bool on) {
  Set selected;
  if (on) {
    selected.reserve(pane_.Size());
    for (const auto& item : pane_.Items()) selected.insert(item.get());
  }
  Take(std::move(selected));
}

void PaneSelection::Invert() {
  Set selected;
  for (const auto& item : pane_.Items()) {
    if (!selected_.contains(item.get())) selected.insert(item.get());
  }
  Take(std::move(selected));
}

void PaneSelection::SetFocus(int index) {
  SetFocus(At(index));
}

// Null clears the focus, but a non-null item the pane does not hold is refused.
void PaneSelection::SetFocus(const PaneItem* item) {
  if (item && IndexOf(item) < 0) return;
  if (item == focused_) return;
  focused_ = item;
  Tell();
}

// Moving the anchor does not notify the observers.
void PaneSelection::SetAnchor(int index) {
  anchor_ = At(index);
}

void PaneSelection::BeginBand(bool toggle) {
  in_band_ = true;
  band_toggles_ = toggle;
  band_base_ = selected_;
}

// Each call starts again from the saved copy, so items the band no longer covers return to their
// state at BeginBand. With toggle, a copy of {A} and a band over A and B give {B}.
void PaneSelection::SetBand(std::span<const int> indexes) {
  if (!in_band_) return;
  Set selected = band_base_;
  for (const int index : indexes) {
    const PaneItem* item = At(index);
    if (!item) continue;
    if (band_toggles_ && band_base_.contains(item)) {
      selected.erase(item);
    } else {
      selected.insert(item);
    }
  }
  Take(std::move(selected));
}

void PaneSelection::EndBand() {
  in_band_ = false;
  band_base_.clear();
}

void PaneSelection::Forget(const PaneItem& item) {
  bool changed = selected_.erase(&item) > 0;
  band_base_.erase(&item);
  if (focused_ == &item) {
    focused_ = nullptr;
    changed = true;
  }
  if (anchor_ == &item) anchor_ = nullptr;
  if (changed) Tell();
}

void PaneSelection::Reset() {
  // Computed before clearing; a change to the anchor alone does not notify.
  const bool changed = !selected_.empty() || focused_;
  selected_.clear();
  band_base_.clear();
  focused_ = nullptr;
  anchor_ = nullptr;
  if (changed) Tell();
}

void PaneSelection::Tell() {
  observers_.ForEach([this](Observer& observer) { observer.SelectionChanged(*this); });
}

}  // namespace selection
