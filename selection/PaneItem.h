#pragma once

#include <filesystem>

#include "upload/ItemHolder.h"

namespace selection {

// An entry of a pane: the item record with the pane's highlight and focus state.
class PaneItem final : public upload::ItemHolder {
 public:
  explicit PaneItem(std::filesystem::path path, bool isFolder = false)
      : ItemHolder(std::move(path), isFolder) {}

  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  bool IsFocused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }

 private:
  bool selected_ = false;
  bool focused_ = false;
};

}  // namespace selection
