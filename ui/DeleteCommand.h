#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "control/PaneCommands.h"

namespace ui {

// The Delete command's trash: the chosen files go to the user's trash, where they can be
// restored, after the visitor says yes to a question over the control's window. A file that
// cannot be moved is named in one message afterwards; the others still go.
class DeleteCommand final : public Sendora::ITrash {
 public:
  explicit DeleteCommand(QWidget* owner) : owner_(owner) {}
  int MoveToTrash(const std::vector<std::filesystem::path>& files) override;

 private:
  // The owner may go while a question is open.
  QPointer<QWidget> owner_;
};

}  // namespace ui
