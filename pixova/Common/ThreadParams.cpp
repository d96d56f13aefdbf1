/*
 * Stores owned items, raising on a null item, and returns each one's index; a lookup rejects any
 * index at or past the count.
 */
#include "pixova/Common/ThreadParams.h"

namespace Pixova {

std::size_t ThreadParams::AddParamRef(std::unique_ptr<DataItem> item) {
  if (!item) Raise(ArgumentNullPointerException(u"pItem"));
  items_.push_back(std::move(item));
  return items_.size() - 1;
}

DataItem& ThreadParams::GetParamRef(std::size_t index) {
  if (index >= items_.size()) Raise(ArgumentException(u"uintIndex"));
  return *items_[index];
}

}  // namespace Pixova
