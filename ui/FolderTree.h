#pragma once

#include <QTreeView>
#include <string>
#include <vector>

#include "control/FolderNavigator.h"
#include "platform/shell/Pidl.h"
#include "ui/FolderTreeModel.h"

namespace Sendora {
class Sendora3;
}

namespace ui {

// The tree pane: the namespace's folders from the desktop down, following the current folder.
// Choosing an item navigates there; while the control is busy (a pane filling, an upload
// running) a choice is refused and the tree stays as it was. A choice made with the mouse also
// opens the item. When a volume comes or goes, an open "Computer" is read again.
class FolderTree final : public QTreeView, public Sendora::INavigationView {
 public:
  FolderTree(Sendora::Sendora3& control, QWidget* parent);
  ~FolderTree() override;

  FolderTreeModel& Model() { return model_; }

  // Opens the items down to the one for `pidl` and chooses it: a level is matched by item
  // list, else by display name; the deepest match is chosen (the desktop when none is).
  // True when the item for the whole list was found.
  bool ExpandTreeAccordingToPidl(const shell::Pidl& pidl);
  // The same walk by display names, the first standing for the desktop.
  bool ExpandTreeAccordingToStringPidl(const std::vector<std::u16string>& names);
  // True when the item for `pidl` is shown and open; opens nothing.
  bool DoesPidlExpanded(const shell::Pidl& pidl) const;
  // The shown item for `pidl`, invalid when it is not shown.
  QModelIndex FindShown(const shell::Pidl& pidl) const;

  // Sendora::INavigationView
  void OnNavigated(const selection::ItemPathInfo& location) override;
  void OnDeviceChanged(bool removed) override;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Walks down from the desktop, `levels` deep; `matches(child, level, byName)` says whether a
  // child is the level's, first asked for every child by item list, then by name.
  template <class Matches>
  QModelIndex Walk(std::size_t levels, Matches matches);
  // Chooses the item without navigating: the tree following the current folder.
  void Follow(const QModelIndex& index);
  // Brings the chosen item's row into view; the tree stays where it is sideways.
  void ScrollToCurrent();
  void OnExpanded(const QModelIndex& index);
  void OnCollapsed(const QModelIndex& index);
  bool IsUnder(QModelIndex index, const QModelIndex& ancestor) const;
  void ApplyBorderStyle();

  Sendora::Sendora3& control_;
  FolderTreeModel model_;
  // Set while the tree moves its own choice to follow a navigation.
  bool following_ = false;
  bool by_mouse_ = false;
  // Set when the tree has followed a navigation, until the visitor scrolls or clicks: the
  // column fits the names only after the rows are laid out, and the horizontal scroll bar
  // that may bring takes its height from the rows shown, so the viewport shrinks after the
  // choice was scrolled into view. Until then every change of the viewport scrolls again.
  bool keep_current_in_view_ = false;
};

}  // namespace ui
