#pragma once

#include <QWidget>
#include <filesystem>
#include <vector>

namespace ui {

// The Delete button's command: the chosen files go to the user's trash, where they can be
// restored, after the visitor says yes to a question over the control's window. A file that
// cannot be moved is named in one message afterwards; the others still go.
class DeleteCommand final {
 public:
  // Returns how many files went to the trash (0 when the visitor said no).
  static int MoveToTrash(QWidget* owner, const std::vector<std::filesystem::path>& files);
};

}  // namespace ui
