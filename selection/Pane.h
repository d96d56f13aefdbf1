#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "selection/PaneItem.h"

namespace selection {

// One list of items without a window: the folder pane or the upload pane. Items are shared
// so that script objects and a running upload keep a removed item alive.
class Pane final {
 public:
  enum Flags : std::uint32_t {
    kCheckBoxes = 0x01,     // only checked items belong to the upload list
    kLimitCheck = 0x02,     // inserting runs the limit check
    kSingleCorrect = 0x40,  // refuses incorrect items; keeps one item in single-file mode
  };

  explicit Pane(std::uint32_t flags = 0) : flags_(flags) {}

  std::uint32_t GetFlags() const { return flags_; }
  void SetFlags(std::uint32_t flags) { flags_ = flags; }
  bool Has(Flags flag) const { return (flags_ & flag) != 0; }

  const std::vector<std::shared_ptr<PaneItem>>& Items() const { return items_; }
  std::size_t Size() const { return items_.size(); }
  void Add(std::shared_ptr<PaneItem> item) { items_.push_back(std::move(item)); }
  // Takes the item out; returns it, or null when the pane does not hold it.
  std::shared_ptr<PaneItem> Remove(const upload::ItemHolder& item);
  void Clear() { items_.clear(); }
  bool Contains(const std::filesystem::path& path) const;
  bool Contains(const upload::ItemHolder& item) const;

 private:
  std::uint32_t flags_;
  std::vector<std::shared_ptr<PaneItem>> items_;
};

}  // namespace selection
