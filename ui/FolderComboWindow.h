#pragma once

#include <QHash>
#include <QIcon>
#include <QWidget>

#include "control/Sendora3Combo.h"
#include "platform/shell/IconIndexCache.h"

class QComboBox;

namespace ui {

// The folder combo's window: the drop-down list inside the control's padding over its
// background colour. It reports the visitor's doing to the control, which decides what the
// list holds.
class FolderComboWindow final : public QWidget, public Sendora::IFolderComboWindow {
 public:
  FolderComboWindow(Sendora::Sendora3Combo& control, QWidget* parent);
  ~FolderComboWindow() override;

  QComboBox* List() const;

  // Sendora::IFolderComboWindow
  void SetEntries(const std::vector<Sendora::FolderComboEntry>& entries, int selected) override;
  void ApplyLayout() override;
  void Repaint() override { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class DropDownList;

  QIcon IconOf(const shell::Pidl& item);

  Sendora::Sendora3Combo& control_;
  DropDownList* list_ = nullptr;
  shell::IconIndexCache icons_;
  QHash<int, QIcon> pictures_;
};

}  // namespace ui
