#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "selection/PaneItem.h"
#include "selection/PaneSelection.h"

namespace selection {

// One list of items without a window: the folder pane or the upload pane. Items are shared
// so that script objects and a running upload keep a removed item alive.
class Pane final {
 public:
  // The Details columns, as the pane sorts by them.
  enum class SortColumn : std::int32_t { None = 0, Name = 1, Size = 2, Type = 3, Modified = 4 };

  enum Flags : std::uint32_t {
    kCheckBoxes = 0x01,     // only checked items belong to the upload list
    kLimitCheck = 0x02,     // inserting runs the limit check
    kSingleCorrect = 0x40,  // refuses incorrect items; keeps one item in single-file mode
  };

  explicit Pane(std::uint32_t flags = 0) : flags_(flags) {}
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  std::uint32_t GetFlags() const { return flags_; }
  void SetFlags(std::uint32_t flags) { flags_ = flags; }
  bool Has(Flags flag) const { return (flags_ & flag) != 0; }

  const std::vector<std::shared_ptr<PaneItem>>& Items() const { return items_; }
  // The selection, focus and anchor among the items.
  PaneSelection& Selection() { return selection_; }
  const PaneSelection& Selection() const { return selection_; }
  std::size_t Size() const { return items_.size(); }
  void Add(std::shared_ptr<PaneItem> item);
  // Takes the item out; returns it, or null when the pane does not hold it.
  std::shared_ptr<PaneItem> Remove(const upload::ItemHolder& item);
  void Clear();
  // Whether an item has this path, compared as paths compare (a/b and a//b are one file).
  bool Contains(const std::filesystem::path& path) const;
  bool Contains(const upload::ItemHolder& item) const;

  SortColumn GetSortColumn() const { return sort_column_; }
  bool IsSortDescending() const { return !sort_ascending_; }
  // A click on a column header: sorts by it, the other way round from the last click (the
  // first click ascending).
  void SortBy(SortColumn column);
  // Sorts again by the current column and direction; after items are added.
  void Sort();
  // Negative when `a` comes before `b` in ascending order: folders before files, then by
  // the column.
  static int Compare(PaneItem& a, PaneItem& b, SortColumn column);

 private:
  std::uint32_t flags_;
  SortColumn sort_column_ = SortColumn::None;
  // Clear at the start, so that the first click sorts ascending.
  bool sort_ascending_ = false;
  std::vector<std::shared_ptr<PaneItem>> items_;
  PaneSelection selection_{*this};

  struct PathHash {
    std::size_t operator()(const std::filesystem::path* path) const {
      return std::filesystem::hash_value(*path);
    }
  };
  struct SamePath {
    bool operator()(const std::filesystem::path* a, const std::filesystem::path* b) const {
      return *a == *b;
    }
  };
  using PathIndex = std::unordered_multiset<const std::filesystem::path*, PathHash, SamePath>;
  // The items' paths (pointing into the items, which the pane keeps alive), made by the first
  // Contains(path) and kept up to date from then on: adding many files asks once for each, and
  // a walk over the pane each time made that quadratic. A pane nobody asks (the folder pane
  // being filled) never builds it.
  mutable std::optional<PathIndex> paths_;
};

}  // namespace selection
