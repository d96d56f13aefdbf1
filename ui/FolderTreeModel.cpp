/*
 * Keeps the namespace's folders as a tree of Node records behind Qt's item-model interface, each
 * index carrying a raw pointer to its Node. An invisible root owns the desktop node, and every
 * node owns its children. Children are read from the shell on fetchMore or EnsureChildren, dropped
 * by DropChildren, and merged with a fresh read by RefreshChildren. Until a node's children are
 * read, hasChildren answers from the mark set when the node was made. Pictures go from shell icon
 * indexes through icons_ to QIcons cached in pictures_ by index.
 */
#include "ui/FolderTreeModel.h"

#include <algorithm>

#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcon.h"
#include "ui/TileIcons.h"

namespace ui {

// One namespace item in the tree. read says whether children holds the folder's subfolders as last
// read; open makes data() show openIcon instead of icon.
struct FolderTreeModel::Node {
  shell::Pidl pidl;
  QString name;
  int icon = -1;
  int openIcon = -1;
  bool open = false;
  bool read = false;
  bool mark = false;  // the has-children mark before the children are read
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;

  // Finds the node's position among its parent's children by a linear search; the root, which has
  // no parent, is row 0. Model indexes are made from this row, so it must agree with the parent's
  // children vector.
  int Row() const {
    if (!parent) return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i) {
      if (parent->children[i].get() == this) return static_cast<int>(i);
    }
    return 0;
  }
};

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()), icons_(shell::kSmallIconSize) {
  // The root counts as read, so it is never fetched. Its one child is the desktop, made from a
  // default item list, which DesktopIndex reaches as row 0.
  root_->read = true;
  root_->children.push_back(MakeNode(shell::Pidl(), root_.get()));
}

FolderTreeModel::~FolderTreeModel() = default;

std::unique_ptr<FolderTreeModel::Node> FolderTreeModel::MakeNode(shell::Pidl pidl, Node* parent) {
  auto node = std::make_unique<Node>();
  node->name = QString::fromStdU16String(shell::ShellFolder::GetDisplayName(pidl));
  const std::uint32_t kind =
      shell::ShellFolder::GetAttributes(pidl, shell::SFGAO_REMOVABLE | shell::SFGAO_FILESYSTEM);
  // A removable or virtual item is taken to have children without asking: reading it would be
  // slow or wake a device. It loses the mark when it is opened and found empty.
  node->mark = (kind & shell::SFGAO_REMOVABLE) || !(kind & shell::SFGAO_FILESYSTEM) ||
               shell::ShellFolder::GetAttributes(pidl, shell::SFGAO_HASSUBFOLDER) != 0;
  node->icon = icons_.IndexOf(pidl, false);
  node->openIcon = icons_.IndexOf(pidl, true);
  // The item list is moved into the node only after the name, attribute and icon lookups have read
  // it.
  node->pidl = std::move(pidl);
  node->parent = parent;
  return node;
}

FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderTreeModel::IndexOf(Node* node) const {
  if (!node || node == root_.get()) return {};
  return createIndex(node->Row(), 0, node);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(NodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QIcon FolderTreeModel::IconOf(int index) const {
  // Each icon index becomes a QIcon once and is kept in pictures_; a negative index, an item
  // without an icon, gives a null icon.
  if (index < 0) return {};
  if (const auto found = pictures_.find(index); found != pictures_.end()) return *found;
  const QIcon picture = TileIcons::IconOf(icons_.FileOf(index), shell::kSmallIconSize);
  pictures_.insert(index, picture);
  return picture;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return node->name;
  if (role == Qt::DecorationRole) return IconOf(node->open ? node->openIcon : node->icon);
  return {};
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  return node->read ? !node->children.empty() : node->mark;
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
  // The root is read from the start, so only a visible item can ask to be fetched.
  return parent.isValid() && !NodeOf(parent)->read;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
  EnsureChildren(parent);
}

std::vector<shell::Pidl> FolderTreeModel::ReadFolders(const shell::Pidl& folder) const {
  std::vector<shell::Pidl> folders;
  for (auto& item : shell::ShellFolder::Enumerate(folder, shell::SHCONTF_FOLDERS)) {
    folders.push_back(std::move(item.pidl));
  }
  return folders;
}

void FolderTreeModel::EnsureChildren(const QModelIndex& index) {
  Node* node = NodeOf(index);
  if (!index.isValid() || node->read) return;
  // Marked read before reading, so a folder found empty is not read again on each fetch until
  // DropChildren clears the flag.
  node->read = true;
  std::vector<shell::Pidl> folders = ReadFolders(node->pidl);
  if (!folders.empty()) {
    beginInsertRows(index, 0, static_cast<int>(folders.size()) - 1);
    for (auto& pidl : folders) node->children.push_back(MakeNode(std::move(pidl), node));
    endInsertRows();
  }
  // An item found empty loses its mark.
  emit dataChanged(index, index);
}

void FolderTreeModel::DropChildren(const QModelIndex& index) {
  Node* node = NodeOf(index);
  if (!index.isValid() || !node->read) return;
  // An item found empty keeps no mark; one that had children keeps its mark.
  node->mark = !node->children.empty();
  if (!node->children.empty()) {
    beginRemoveRows(index, 0, static_cast<int>(node->children.size()) - 1);
    node->children.clear();
    endRemoveRows();
  }
  node->read = false;
  emit dataChanged(index, index);
}

void FolderTreeModel::RefreshChildren(const QModelIndex& index) {
  Node* node = NodeOf(index);
  if (!index.isValid()) return;
  if (!node->read) {
    EnsureChildren(index);
    return;
  }
  const std::vector<shell::Pidl> now = ReadFolders(node->pidl);
  // Removals walk from the last row up, so erasing a row leaves the rows still to be checked where
  // they were.
  for (int row = static_cast<int>(node->children.size()) - 1; row >= 0; --row) {
    const shell::Pidl& pidl = node->children[static_cast<std::size_t>(row)]->pidl;
    if (std::find(now.begin(), now.end(), pidl) != now.end()) continue;
    beginRemoveRows(index, row, row);
    node->children.erase(node->children.begin() + row);
    endRemoveRows();
  }
  for (std::size_t at = 0; at < now.size(); ++at) {
    const bool known = std::any_of(node->children.begin(), node->children.end(),
                                   [&](const auto& child) { return child->pidl == now[at]; });
    if (known) continue;
    // A new item goes to its place in the fresh list, capped at the end. With children A, C and a
    // fresh read A, B, C, B has at = 1 and goes in at row 1, giving A, B, C.
    const int row = static_cast<int>(std::min(at, node->children.size()));
    beginInsertRows(index, row, row);
    node->children.insert(node->children.begin() + row, MakeNode(now[at], node));
    endInsertRows();
  }
}

void FolderTreeModel::SetOpen(const QModelIndex& index, bool open) {
  if (!index.isValid()) return;
  NodeOf(index)->open = open;
  emit dataChanged(index, index, {Qt::DecorationRole});
}

QModelIndex FolderTreeModel::DesktopIndex() const {
  return index(0, 0);
}

shell::Pidl FolderTreeModel::PidlOf(const QModelIndex& index) const {
  // An invalid index gives a default-made item list, the same kind the desktop node was made from.
  return index.isValid() ? NodeOf(index)->pidl : shell::Pidl();
}

std::u16string FolderTreeModel::DisplayNameOf(const QModelIndex& index) const {
  return NodeOf(index)->name.toStdU16String();
}

}  // namespace ui
