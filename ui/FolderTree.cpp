#include "ui/FolderTree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "control/Enumerations.h"
#include "control/Sendora3.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellFolder.h"
#include "ui/Accessibility.h"
#include "ui/ColorConversion.h"
#include "ui/ScrollBarStyle.h"

namespace ui {

FolderTree::FolderTree(Sendora::Sendora3& control, QWidget* parent)
    : QTreeView(parent), control_(control), model_(this) {
  setModel(&model_);
  setHeaderHidden(true);
  setAccessibleName(QString::fromLatin1(kFolderTreeName));
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Long names scroll sideways instead of being cut.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBarStyle::Apply(*this);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setFocusPolicy(Qt::StrongFocus);
  ApplyBorderStyle();
  connect(this, &QTreeView::expanded, this, &FolderTree::OnExpanded);
  connect(this, &QTreeView::collapsed, this, &FolderTree::OnCollapsed);
  // The visitor's own scrolling (bars, wheel) decides from then on.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::actionTriggered, this, [this] { keep_current_in_view_ = false; });
  }
  const QModelIndex desktop = model_.DesktopIndex();
  expand(desktop);
  Follow(desktop);
  // Registering also starts watching the mount table, which "Computer" follows.
  control_.Navigator().AddView(this);
  if (const auto& current = control_.Navigator().Current()) {
    ExpandTreeAccordingToPidl(current->GetPidl());
  }
}

FolderTree::~FolderTree() {
  control_.Navigator().RemoveView(this);
}

void FolderTree::ApplyBorderStyle() {
  using Sendora::BorderStyle;
  switch (static_cast<BorderStyle>(
      control_.Properties().EnumerationValue(Sendora::PropertyId::TreePaneBorderStyle))) {
    case BorderStyle::None:
      setFrameStyle(QFrame::NoFrame);
      break;
    case BorderStyle::FixedSingle:
      setFrameStyle(QFrame::Box | QFrame::Plain);
      setLineWidth(1);
      break;
    case BorderStyle::Fixed3D:
      setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      break;
  }
}

void FolderTree::paintEvent(QPaintEvent* event) {
  {
    // The pane background follows PaneBackgroundColor; the window repaints on its change.
    QPainter painter(viewport());
    painter.fillRect(
        event->rect(),
        ToQColor(control_.Properties().Color(Sendora::PropertyId::PaneBackgroundColor)));
  }
  QTreeView::paintEvent(event);
}

void FolderTree::OnExpanded(const QModelIndex& index) {
  model_.EnsureChildren(index);
  model_.SetOpen(index, true);
}

void FolderTree::OnCollapsed(const QModelIndex& index) {
  if (IsUnder(currentIndex(), index) && currentIndex() != index) {
    // The chosen folder is about to leave the tree: the collapsed item is chosen instead, as
    // a visitor's choice. While the control is busy that is refused, and the children stay
    // (hidden) so that the choice keeps its item.
    setCurrentIndex(index);
    if (currentIndex() != index) return;
  }
  model_.SetOpen(index, false);
  model_.DropChildren(index);
}

bool FolderTree::IsUnder(QModelIndex index, const QModelIndex& ancestor) const {
  for (; index.isValid(); index = index.parent()) {
    if (index == ancestor) return true;
  }
  return false;
}

template <class Matches>
QModelIndex FolderTree::Walk(std::size_t levels, Matches matches) {
  QModelIndex found = model_.DesktopIndex();
  for (std::size_t level = 1; level <= levels; ++level) {
    if (!isExpanded(found)) expand(found);
    model_.EnsureChildren(found);
    QModelIndex next;
    for (const bool byName : {false, true}) {
      for (int row = 0; row < model_.rowCount(found) && !next.isValid(); ++row) {
        const QModelIndex child = model_.index(row, 0, found);
        if (matches(child, level, byName)) next = child;
      }
    }
    if (!next.isValid()) break;
    found = next;
  }
  return found;
}

bool FolderTree::ExpandTreeAccordingToPidl(const shell::Pidl& pidl) {
  if (currentIndex().isValid() && model_.PidlOf(currentIndex()) == pidl) return true;
  QModelIndex found;
  const bool walked = Pixova::CatchAll([&] {
    found = Walk(pidl.Depth(), [&](const QModelIndex& child, std::size_t level, bool byName) {
      const shell::Pidl part = pidl.Prefix(level);
      return byName ? model_.DisplayNameOf(child) == shell::ShellFolder::GetDisplayName(part)
                    : model_.PidlOf(child) == part;
    });
  });
  Follow(found);
  return walked && found.isValid() && model_.PidlOf(found) == pidl;
}

bool FolderTree::ExpandTreeAccordingToStringPidl(const std::vector<std::u16string>& names) {
  const std::size_t levels = names.empty() ? 0 : names.size() - 1;
  QModelIndex found;
  const bool walked = Pixova::CatchAll([&] {
    found = Walk(levels, [&](const QModelIndex& child, std::size_t level, bool byName) {
      return byName && model_.DisplayNameOf(child) == names[level];
    });
  });
  Follow(found);
  // The first name stands for the desktop whatever it says; every other level must match.
  return walked && found.isValid() && model_.PidlOf(found).Depth() == levels;
}

bool FolderTree::DoesPidlExpanded(const shell::Pidl& pidl) const {
  const QModelIndex found = FindShown(pidl);
  return found.isValid() && isExpanded(found);
}

QModelIndex FolderTree::FindShown(const shell::Pidl& pidl) const {
  QModelIndex found = model_.DesktopIndex();
  const std::size_t levels = pidl.Depth();
  for (std::size_t level = 1; level <= levels && found.isValid(); ++level) {
    const shell::Pidl part = pidl.Prefix(level);
    QModelIndex next;
    for (int row = 0; row < model_.rowCount(found) && !next.isValid(); ++row) {
      const QModelIndex child = model_.index(row, 0, found);
      if (model_.PidlOf(child) == part) next = child;
    }
    found = next;
  }
  return found;
}

void FolderTree::Follow(const QModelIndex& index) {
  following_ = true;
  setCurrentIndex(index.isValid() ? index : model_.DesktopIndex());
  ScrollToCurrent();
  following_ = false;
  keep_current_in_view_ = true;
}

void FolderTree::ScrollToCurrent() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  // Up and down only: scrolling sideways to a deep folder would cut the names of the levels
  // above it at the pane's left edge.
  QScrollBar* sideways = horizontalScrollBar();
  const int left = sideways->value();
  scrollTo(current);
  sideways->setValue(left);
}

void FolderTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  if (keep_current_in_view_) ScrollToCurrent();
}

void FolderTree::OnNavigated(const selection::ItemPathInfo& location) {
  ExpandTreeAccordingToPidl(location.GetPidl());
}

void FolderTree::OnDeviceChanged(bool) {
  const shell::Pidl computer = shell::Pidl::FromNames({std::string(shell::Pidl::kComputer)});
  if (DoesPidlExpanded(computer)) model_.RefreshChildren(FindShown(computer));
}

void FolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  if (following_ || !current.isValid()) return;
  const com::HRESULT hr =
      control_.Navigator().Navigate(selection::ItemPathInfo::FromPidl(model_.PidlOf(current)));
  if (hr == com::E_FAIL) {
    // Refused while busy (the visitor's input was stopped before; this is script or the
    // tree's own choice on collapse): the choice goes back.
    Follow(previous);
    return;
  }
  if (by_mouse_) expand(current);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
  const QModelIndex target = indexAt(event->position().toPoint());
  // Left of an item's own rectangle lies its expand mark: opening and closing stay allowed.
  const bool onItem = target.isValid() && event->position().x() >= visualRect(target).left();
  if (onItem && target != currentIndex() && control_.Navigator().IsRefused()) {
    // The control refuses a new folder while it is busy; the click changes nothing.
    event->accept();
    return;
  }
  keep_current_in_view_ = false;
  by_mouse_ = true;
  QTreeView::mousePressEvent(event);
  by_mouse_ = false;
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  // Backspace goes to the parent folder: the window does that for all its children.
  if (event->key() == Qt::Key_Backspace) {
    event->ignore();
    return;
  }
  const bool leavesTree = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (!leavesTree && control_.Navigator().IsRefused()) {
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

}  // namespace ui
