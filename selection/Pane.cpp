#include "selection/Pane.h"

#include <algorithm>

namespace selection {

std::shared_ptr<PaneItem> Pane::Remove(const upload::ItemHolder& item) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const auto& entry) { return entry.get() == &item; });
  if (found == items_.end()) return nullptr;
  std::shared_ptr<PaneItem> removed = std::move(*found);
  items_.erase(found);
  return removed;
}

bool Pane::Contains(const std::filesystem::path& path) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& entry) { return entry->GetPath() == path; });
}

bool Pane::Contains(const upload::ItemHolder& item) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& entry) { return entry.get() == &item; });
}

}  // namespace selection
