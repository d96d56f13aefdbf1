/*
 * Holds a pane's items as shared pointers, together with their selection and a sort column and
 * direction. A lazily built multiset of pointers to the items' own paths answers Contains(path).
 * Add and Remove keep that index current once it exists, and Clear drops it. Sorting is stable and
 * always puts folders first in ascending order.
 */
#include "selection/Pane.h"

#include <algorithm>
#include <cwctype>

namespace selection {
namespace {

template <class T>
int Order(const T& a, const T& b) {
  // Needs only operator<. Returns -1, 1 or 0 for equal values.
  return a < b ? -1 : b < a ? 1 : 0;
}

std::u16string Lowered(std::u16string text) {
  // Makes name and type comparisons case-blind; each UTF-16 unit is lowered on its own.
  for (char16_t& c : text) c = static_cast<char16_t>(std::towlower(c));
  return text;
}

std::int64_t Nanoseconds(const std::optional<upload::FileTime>& time) {
  // An absent time counts as 0. For example, 2 s and 5 ns give 2000000005.
  return time ? time->seconds * 1'000'000'000 + time->nanoseconds : 0;
}

}  // namespace

void Pane::Add(std::shared_ptr<PaneItem> item) {
  // Until the first Contains(path) builds the index, there is nothing to update. A null item never
  // enters it.
  if (paths_ && item) paths_->insert(&item->GetPath());
  items_.push_back(std::move(item));
}

std::shared_ptr<PaneItem> Pane::Remove(const upload::ItemHolder& item) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const auto& entry) { return entry.get() == &item; });
  if (found == items_.end()) return nullptr;
  std::shared_ptr<PaneItem> removed = std::move(*found);
  items_.erase(found);
  // The selection drops the item before it leaves, so no selection state points at it.
  selection_.Forget(*removed);
  if (paths_) {
    // Only this item's own entry goes: another item may have the same path.
    const auto [first, last] = paths_->equal_range(&removed->GetPath());
    // equal_range matches by path value, while find compares the pointers themselves, so another
    // item's equal path keeps its entry.
    const auto own = std::find(first, last, &removed->GetPath());
    if (own != last) paths_->erase(own);
  }
  return removed;
}

void Pane::Clear() {
  items_.clear();
  // The next Contains(path) rebuilds the index from the now empty list.
  paths_.reset();
  selection_.Reset();
}

bool Pane::Contains(const std::filesystem::path& path) const {
  if (!paths_) {
    // Built inside a const method, which works because the index is mutable.
    paths_.emplace();
    paths_->reserve(items_.size());
    for (const auto& item : items_) {
      if (item) paths_->insert(&item->GetPath());
    }
  }
  return paths_->contains(&path);
}

bool Pane::Contains(const upload::ItemHolder& item) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& entry) { return entry.get() == &item; });
}

int Pane::Compare(PaneItem& a, PaneItem& b, SortColumn column) {
  // Folders come first whatever the column.
  if (a.IsFolder() != b.IsFolder()) return a.IsFolder() ? -1 : 1;
  switch (column) {
    case SortColumn::Name:
      return Order(Lowered(a.GetShownName()), Lowered(b.GetShownName()));
    case SortColumn::Size:
      // Past the check above, both items are folders here, so they rank equal by size.
      return a.IsFolder() ? 0 : Order(a.Record().GetFileSize(), b.Record().GetFileSize());
    case SortColumn::Type:
      return Order(Lowered(a.Record().GetTypeText()), Lowered(b.Record().GetTypeText()));
    case SortColumn::Modified:
      return Order(Nanoseconds(a.Record().GetLastWriteTime()),
                   Nanoseconds(b.Record().GetLastWriteTime()));
    case SortColumn::None:
      break;
  }
  return 0;
}

void Pane::SortBy(SortColumn column) {
  sort_column_ = column;
  // The direction flips even when the column changes. The first click turns false into true
  // (ascending), and a click on another column then sorts descending.
  sort_ascending_ = !sort_ascending_;
  Sort();
}

void Pane::Sort() {
  if (sort_column_ == SortColumn::None) return;
  // Stable, so that items that compare equal keep the order they were added in; descending
  // is the ascending order reversed as a whole, folders last.
  std::stable_sort(items_.begin(), items_.end(), [this](const auto& a, const auto& b) {
    const int order = Compare(*a, *b, sort_column_);
    // Descending takes order > 0, so folders, which compare as -1 against files, end up last.
    return sort_ascending_ ? order < 0 : order > 0;
  });
}

}  // namespace selection
