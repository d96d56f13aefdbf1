#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/IconIndexCache.h"
#include "platform/shell/Pidl.h"

namespace ui {

// The folders of the namespace as a tree model: one root item for the desktop, children read
// the first time an item is expanded and dropped again when it is collapsed, so the next
// expansion reads the folder anew.
class FolderTreeModel final : public QAbstractItemModel {
 public:
  explicit FolderTreeModel(QObject* parent = nullptr);
  ~FolderTreeModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Before its children are read, an item says it has some when it is removable, virtual or
  // holds a folder; once read, when it does.
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  QModelIndex DesktopIndex() const;
  // The item's namespace item; the desktop for an invalid index.
  shell::Pidl PidlOf(const QModelIndex& index) const;
  std::u16string DisplayNameOf(const QModelIndex& index) const;
  // Reads the children when they have not been read.
  void EnsureChildren(const QModelIndex& index);
  // Drops the children, so that the next expansion reads them again.
  void DropChildren(const QModelIndex& index);
  // Reads the children again: gone ones leave, new ones come, the others stay as they are.
  void RefreshChildren(const QModelIndex& index);
  // The shown picture follows whether the item is open.
  void SetOpen(const QModelIndex& index, bool open);

 private:
  struct Node;

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(Node* node) const;
  std::unique_ptr<Node> MakeNode(shell::Pidl pidl, Node* parent);
  std::vector<shell::Pidl> ReadFolders(const shell::Pidl& folder) const;
  QIcon IconOf(int index) const;

  std::unique_ptr<Node> root_;  // invisible; holds the desktop item
  mutable shell::IconIndexCache icons_;
  mutable QHash<int, QIcon> pictures_;
};

}  // namespace ui
