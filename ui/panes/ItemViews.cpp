/*
 * Binds Qt's list and tree views to the pane's own selection and controller. ItemViewLink observes
 * the pane selection and copies it into the view's selection model whenever either side changes.
 * It also answers the controller's PaneView questions in pixels: items under a band, the visible
 * range, and the part under a point. ItemListView sizes List-mode items from the widest name
 * through a delegate. ItemDetailsView sets up a flat tree whose name column stretches. Watch needs
 * the view's selection model, so it runs after the model is set.
 */
#include "ui/panes/ItemViews.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/panes/PaneModel.h"

namespace ui {
ItemViewLink::ItemViewLink(QAbstractItemView& view, selection::PaneSelection& selection)
    : view_(view), selection_(selection) {
  // The observer stays registered until the destructor, so the selection must outlive the link.
  selection_.AddObserver(*this);
  // Pixels, not rows: the band and the visible items are worked out in pixels.
  view_.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // With NoSelection and NoEditTriggers, Qt never selects or edits on its own; the controller does
  // both.
  view_.setSelectionMode(QAbstractItemView::NoSelection);
  view_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_.setContextMenuPolicy(Qt::NoContextMenu);
}

ItemViewLink::~ItemViewLink() {
  selection_.RemoveObserver(*this);
}

void ItemViewLink::Watch() {
  // Only the pane changes the selection; whatever else touches the mirror is undone.
  const auto restore = [this] {
    // Mirror's own writes raise these signals synchronously; mirroring_ stops them from recursing.
    // Any other change is overwritten with the pane's selection.
    if (!mirroring_) Mirror();
  };
  QObject::connect(view_.selectionModel(), &QItemSelectionModel::selectionChanged, &view_, restore);
  QObject::connect(view_.selectionModel(), &QItemSelectionModel::currentChanged, &view_, restore);
  Mirror();
}

void ItemViewLink::SelectionChanged(selection::PaneSelection&) {
  Mirror();
}

void ItemViewLink::Mirror() {
  QAbstractItemModel* model = view_.model();
  if (!model || !view_.selectionModel() || mirroring_) return;
  mirroring_ = true;
  QItemSelection mirrored;
  const int rows = model->rowCount();
  const int lastColumn = model->columnCount() - 1;
  int start = -1;
  // The loop runs one past the last row so that a run reaching the end gets closed. Example: 8
  // rows with 2, 3, 4 and 7 selected give two ranges, [2..4] and [7..7], the second closed at row
  // 8.
  for (int row = 0; row <= rows; ++row) {
    const bool on = row < rows && selection_.IsSelected(row);
    if (on && start < 0) start = row;
    if (!on && start >= 0) {
      // Each range spans every column, so a Details row shows as wholly selected.
      mirrored.select(model->index(start, 0), model->index(row - 1, lastColumn));
      start = -1;
    }
  }
  // ClearAndSelect also drops anything Qt selected by itself.
  view_.selectionModel()->select(mirrored, QItemSelectionModel::ClearAndSelect);
  const int focused = selection_.FocusedIndex();
  // NoUpdate moves the current index without touching the selection just set. A focus outside the
  // rows clears the current index.
  view_.selectionModel()->setCurrentIndex(
      focused >= 0 && focused < rows ? model->index(focused, 0) : QModelIndex(),
      QItemSelectionModel::NoUpdate);
  view_.viewport()->update();
  mirroring_ = false;
}

QPoint ItemViewLink::ContentPoint(QPoint point) const {
  // Adds the scroll offsets to turn viewport points into the content coordinates the controller's
  // band uses.
  return point + QPoint(view_.horizontalScrollBar()->value(), view_.verticalScrollBar()->value());
}

std::vector<int> ItemViewLink::ItemsIn(const QRect& band, bool wholeRows) const {
  std::vector<int> covered;
  const QAbstractItemModel* model = view_.model();
  if (!model) return covered;
  const QPoint offset(view_.horizontalScrollBar()->value(), view_.verticalScrollBar()->value());
  for (int row = 0; row < model->rowCount(); ++row) {
    // visualRect is in viewport coordinates; adding the scroll offset matches the band's content
    // coordinates. Every row is visited, so the cost grows with the item count.
    const QRect rect = view_.visualRect(model->index(row, 0)).translated(offset);
    // With whole rows only the vertical extents count, so a band over the empty right part of a
    // Details row still takes it.
    const bool meets = wholeRows ? rect.top() <= band.bottom() && rect.bottom() >= band.top()
                                 : rect.intersects(band);
    if (meets) covered.push_back(row);
  }
  return covered;
}

std::pair<int, int> ItemViewLink::VisibleItems() const {
  const QAbstractItemModel* model = view_.model();
  if (!model || model->rowCount() == 0) return {0, 0};
  const int rows = model->rowCount();
  const QRect area = view_.viewport()->rect();
  const auto shown = [&](int row) {
    return view_.visualRect(model->index(row, 0)).intersects(area);
  };
  // Items lie in their order, so those on screen follow each other.
  int first = view_.indexAt(QPoint(1, 1)).row();
  if (first < 0) {
    first = 0;
    while (first < rows && !shown(first)) ++first;
  }
  int last = first;
  while (last < rows && shown(last)) ++last;
  return {first, last};
}

PaneView::Hit ItemViewLink::HitTest(QPoint point) const {
  const QModelIndex index = view_.indexAt(point);
  if (!index.isValid()) return {};
  const QModelIndex name = index.siblingAtColumn(0);
  // Only items with a check state have a box. The option repeats the item's layout (icon above in
  // IconMode, beside it otherwise), so the style places the indicator where it drew it.
  if (name.data(Qt::CheckStateRole).isValid()) {
    QStyleOptionViewItem option;
    option.initFrom(&view_);
    option.rect = view_.visualRect(name);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.text = name.data(Qt::DisplayRole).toString();
    option.decorationSize = view_.iconSize();
    const auto* list = qobject_cast<const QListView*>(&view_);
    option.decorationPosition = list && list->viewMode() == QListView::IconMode
                                    ? QStyleOptionViewItem::Top
                                    : QStyleOptionViewItem::Left;
    const QRect box =
        view_.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view_);
    if (box.contains(point)) return {index.row(), PaneView::Part::CheckBox};
  }
  // Any other point on the row, in any column, counts as the item itself.
  return {index.row(), PaneView::Part::Item};
}

void ItemViewLink::ShowBand(const QRect& band) {
  // An unchanged band skips the repaint. A null band hides it, because PaintBand then draws
  // nothing.
  if (band == band_) return;
  band_ = band;
  view_.viewport()->update();
}

void ItemViewLink::PaintBand() {
  if (band_.isNull()) return;
  QPainter painter(view_.viewport());
  QStyleOptionFocusRect focus;
  focus.initFrom(&view_);
  // band_ is kept in content coordinates and moved back into the viewport by the scroll offsets.
  focus.rect =
      band_.translated(-view_.horizontalScrollBar()->value(), -view_.verticalScrollBar()->value());
  view_.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &view_);
}

// Every item of the List view takes the size of the widest name's item, no wider than the
// view; the Icons view keeps Qt's own sizes.
class ItemListView::Delegate final : public QStyledItemDelegate {
 public:
  explicit Delegate(ItemListView& view) : QStyledItemDelegate(&view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QAbstractItemModel* model = view_.model();
    // Qt's own size is used in Icons mode, without a model, or when widest_row_ is none or past
    // the row count.
    if (view_.viewMode() != QListView::ListMode || !model || view_.widest_row_ < 0 ||
        view_.widest_row_ >= model->rowCount()) {
      return QStyledItemDelegate::sizeHint(option, index);
    }
    // Every item is measured as the widest row's item and capped at the viewport width, so all
    // items share one size.
    QSize size = QStyledItemDelegate::sizeHint(option, model->index(view_.widest_row_, 0));
    size.setWidth(std::min(size.width(), view_.viewport()->width()));
    return size;
  }

 private:
  ItemListView& view_;
};

ItemListView::ItemListView(selection::PaneSelection& selection, QWidget* parent)
    : ItemView<QListView>(selection, parent) {
  setItemDelegate(new Delegate(*this));
}

void ItemListView::reset() {
  // The widest row is found before the base reset, so the layout that follows already uses it.
  FindWidestName();
  ItemView<QListView>::reset();
}

void ItemListView::changeEvent(QEvent* event) {
  // A new font changes every name's width, so the widest row is found again and the items laid out
  // anew.
  if (event->type() == QEvent::FontChange) {
    FindWidestName();
    scheduleDelayedItemsLayout();
  }
  ItemView<QListView>::changeEvent(event);
}

void ItemListView::FindWidestName() {
  widest_row_ = -1;
  QAbstractItemModel* model = this->model();
  if (!model) return;
  const QFontMetrics metrics(font());
  int widest = -1;
  const int rows = model->rowCount();
  for (int row = 0; row < rows; ++row) {
    // Only the name's text is measured in the view's font. On a tie the first row stays.
    const int width =
        metrics.horizontalAdvance(model->data(model->index(row, 0), Qt::DisplayRole).toString());
    if (width > widest) {
      widest = width;
      widest_row_ = row;
    }
  }
}

ItemDetailsView::ItemDetailsView(selection::PaneSelection& selection, QWidget* parent)
    : ItemView<QTreeView>(selection, parent) {
  // A flat list without expansion. Uniform heights let Qt skip measuring each row.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
}

void ItemDetailsView::setModel(QAbstractItemModel* model) {
  ItemView<QTreeView>::setModel(model);
  // A model without columns leaves the header as it is. Otherwise the last section stops
  // stretching, so the name column takes the spare width.
  if (!model || model->columnCount() == 0) return;
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(PaneModel::kName, QHeaderView::Stretch);
}

}  // namespace ui
