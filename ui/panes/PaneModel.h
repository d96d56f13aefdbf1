#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "selection/PaneItem.h"
#include "ui/PaneSettings.h"

namespace selection {
class LimitChecker;
class Pane;
}  // namespace selection

namespace ui {

// The size column's text: whole kilobytes rounded, at least 1 for a file that is not empty.
QString SizeText(std::uint64_t bytes, const QString& kilobytes);

// The pane's items as the Icons, List and Details views show them: name, size, type and date
// columns whose texts are made when asked for, check marks, and the header's sort mark. A
// detail that has not loaded shows empty; asking for it changes nothing (the pane tells the
// loader what is on screen).
class PaneModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3, kColumnCount = 4 };

  PaneModel(selection::LimitChecker& limits, selection::Pane& pane,
            std::shared_ptr<const PaneSettings> settings, QObject* parent = nullptr);

  // The texts and marks follow the new settings.
  void SetSettings(std::shared_ptr<const PaneSettings> settings);
  void SetCheckMarks(bool on) { check_marks_ = on; }
  void SetIconSize(int size) { icon_size_ = size; }
  // The items were added, removed or reordered; call after every such change.
  void Reset();
  // One item has new details or marks.
  void ItemChanged(const selection::PaneItem& item);
  int RowOf(const selection::PaneItem& item) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // The visitor clicked a row's check box; the pane decides what is checked.
  void checkToggled(int row);

 private:
  bool HasCheckBox(selection::PaneItem& item) const;
  static bool Loaded(const selection::PaneItem& item, selection::DetailStage stage);

  selection::LimitChecker& limits_;
  selection::Pane& pane_;
  std::shared_ptr<const PaneSettings> settings_;
  bool check_marks_ = false;
  int icon_size_ = 16;
  // Rows by item, for the details that arrive one item at a time.
  std::unordered_map<const selection::PaneItem*, int> rows_;
};

}  // namespace ui
