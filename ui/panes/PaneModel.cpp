/*
 * Serves the pane's items to Qt's item views as a four-column table, building each cell's text,
 * icon, check state and alignment only when asked, from the item's loaded details and the current
 * settings. Reset rebuilds a map from item address to row in the pane's order, and ItemChanged
 * uses that map to signal the one row whose details just arrived. SetSettings signals every header
 * and cell so that the views read them again. A click on a check box is not applied here: setData
 * only emits checkToggled with the row, and the pane changes the mark.
 */
#include "ui/panes/PaneModel.h"

#include <QDateTime>
#include <QLocale>

#include "selection/Pane.h"
#include "selection/PaneItem.h"
#include "ui/TileIcons.h"
#include "ui/panes/ItemMarks.h"

namespace ui {
namespace {

// Sizes are counted in units of 1024 bytes.
constexpr std::uint64_t kKilobyte = 1024;

// The explicit length copies every UTF-16 unit, so an embedded null does not cut the text short.
QString FromUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString SizeText(std::uint64_t bytes, const QString& kilobytes) {
  // Adding half a unit rounds to the nearest kilobyte: 1535 bytes gives (1535 + 512) / 1024 = 1,
  // and 1536 bytes gives 2048 / 1024 = 2.
  std::uint64_t units = (bytes + kKilobyte / 2) / kKilobyte;
  // Only a file under 512 bytes rounds to 0, and it is shown as 1 so that it does not look empty:
  // 100 bytes gives 1. A file of 0 bytes stays 0.
  if (bytes > 0 && units == 0) units = 1;
  return QStringLiteral("%1 %2").arg(units).arg(kilobytes);
}

PaneModel::PaneModel(selection::LimitChecker& limits, selection::Pane& pane,
                     std::shared_ptr<const PaneSettings> settings, QObject* parent)
    : QAbstractTableModel(parent), limits_(limits), pane_(pane), settings_(std::move(settings)) {}

void PaneModel::SetSettings(std::shared_ptr<const PaneSettings> settings) {
  settings_ = std::move(settings);
  // The header texts come from the settings, so all four sections are read again.
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  // Cells are signalled only when rows exist; on an empty model, index(-1, ...) would be invalid.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void PaneModel::Reset() {
  // rowCount reads the pane directly, so the map only serves RowOf. The map has to be rebuilt
  // after every add, remove or reorder, or RowOf would return stale rows.
  beginResetModel();
  rows_.clear();
  const auto& items = pane_.Items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    // The key is each item's address, so the same object is found again whatever index it has.
    rows_[items[row].get()] = static_cast<int>(row);
  }
  endResetModel();
}

int PaneModel::RowOf(const selection::PaneItem& item) const {
  // An item that was not in the pane at the last Reset gives -1, and ItemChanged then signals
  // nothing.
  const auto found = rows_.find(&item);
  return found == rows_.end() ? -1 : found->second;
}

void PaneModel::ItemChanged(const selection::PaneItem& item) {
  const int row = RowOf(item);
  // The whole row is signalled because one new detail stage can change the size, type, date, icon
  // and check box together.
  if (row >= 0) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

int PaneModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(pane_.Size());
}

int PaneModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

bool PaneModel::HasCheckBox(selection::PaneItem& item) const {
  // A box shows only when marks are on, the item is a file and it breaks no limit in the settings.
  // A file that breaks a limit gets no box at all.
  return check_marks_ && !item.IsFolder() &&
         BrokenLimit(limits_, settings_->limits, item) == LimitBreak::None;
}

bool PaneModel::Loaded(const selection::PaneItem& item, selection::DetailStage stage) {
  return item.GetDetailState(stage) == selection::DetailState::Done;
}

QVariant PaneModel::data(const QModelIndex& index, int role) const {
  // A row past the pane's current size returns nothing instead of indexing past the items.
  if (!index.isValid() || index.row() >= static_cast<int>(pane_.Size())) return {};
  selection::PaneItem& item = *pane_.Items()[index.row()];
  const int column = index.column();
  // The tooltip repeats the cell's text, which helps when a column is too narrow.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (column) {
      case kName:
        return FromUtf16(item.GetShownName());
      case kSize:
        // Folders have no size. A file's size stays empty until its file-facts stage is done.
        if (item.IsFolder() || !Loaded(item, selection::kFileFacts)) return QString();
        return SizeText(item.Record().GetFileSize(), settings_->kilobytes);
      case kType:
        return Loaded(item, selection::kTypeAndIcon) ? FromUtf16(item.Record().GetTypeText())
                                                     : QString();
      case kModified: {
        if (!Loaded(item, selection::kFileFacts)) return QString();
        const auto modified = item.Record().GetLastWriteTime();
        // A record without a write time shows an empty date.
        if (!modified) return QString();
        // Only the date is shown, in the locale's short format; the time of day is dropped.
        const QDate date = QDateTime::fromSecsSinceEpoch(modified->seconds).date();
        return QLocale().toString(date, QLocale::ShortFormat);
      }
      default:
        return {};
    }
  }
  if (role == Qt::DecorationRole && column == kName) {
    // Icons, which the view draws for its screen's device pixel ratio.
    if (!Loaded(item, selection::kTypeAndIcon) || item.GetIconFile().empty()) {
      return TileIcons::Fallback();
    }
    // icon_size_ is 16 unless SetIconSize changed it.
    return TileIcons::IconOf(item.GetIconFile(), icon_size_);
  }
  // Rows without a check box report no state, so views draw no box for them.
  if (role == Qt::CheckStateRole && column == kName && HasCheckBox(item)) {
    return item.IsChecked() ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::TextAlignmentRole && column == kSize) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

bool PaneModel::setData(const QModelIndex& index, const QVariant&, int role) {
  // The value the view offers is ignored. Only the request to toggle is passed on, and the pane
  // decides the new check.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kName) return false;
  emit checkToggled(index.row());
  return true;
}

Qt::ItemFlags PaneModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without a file viewer a click anywhere on the row toggles its check (the pane does it);
  // the box alone must not toggle it a second time.
  if (index.column() == kName && index.row() < static_cast<int>(pane_.Size()) &&
      HasCheckBox(*pane_.Items()[index.row()]) && settings_->enableFileViewer) {
    flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}

QVariant PaneModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and roles other than display get nothing.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return settings_->columnName;
    case kSize:
      return settings_->columnSize;
    case kType:
      return settings_->columnType;
    case kModified:
      return settings_->columnModified;
    default:
      return {};
  }
}

}  // namespace ui
