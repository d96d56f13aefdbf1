#pragma once

#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <type_traits>
#include <utility>
#include <vector>

#include "selection/PaneSelection.h"
#include "ui/ScrollBarStyle.h"
#include "ui/panes/PaneController.h"
#include "ui/panes/PaneView.h"

namespace ui {

// What the Icons, List and Details views share: their input goes to the pane's controller,
// never to Qt's own selection handling, and Qt's selection model only mirrors the pane's
// selection (the views draw it, and whatever reads a view's selection sees the pane's). A
// band is drawn over the items like the grid's.
class ItemViewLink final : private selection::PaneSelection::Observer {
 public:
  ItemViewLink(QAbstractItemView& view, selection::PaneSelection& selection);
  ~ItemViewLink();
  ItemViewLink(const ItemViewLink&) = delete;
  ItemViewLink& operator=(const ItemViewLink&) = delete;

  void SetController(PaneController* controller) { controller_ = controller; }
  PaneController* Controller() const { return controller_; }
  // After the view has its model: from now on its selection model shows the pane's.
  void Watch();
  // Shows the pane's selection and focus in the view's selection model.
  void Mirror();

  std::vector<int> ItemsIn(const QRect& band, bool wholeRows) const;
  std::pair<int, int> VisibleItems() const;
  PaneView::Hit HitTest(QPoint point) const;
  void ShowBand(const QRect& band);
  void PaintBand();
  QPoint ContentPoint(QPoint point) const;

 private:
  void SelectionChanged(selection::PaneSelection& selection) override;

  QAbstractItemView& view_;
  selection::PaneSelection& selection_;
  PaneController* controller_ = nullptr;
  QRect band_;
  bool mirroring_ = false;
};

// A Qt item view of the pane's items, as a PaneView whose input goes to the pane's
// controller.
template <class QtView>
class ItemView : public QtView, public PaneView {
 public:
  ItemView(selection::PaneSelection& selection, QWidget* parent)
      : QtView(parent), link_(*this, selection) {
    ScrollBarStyle::Apply(*this);
  }

  ItemViewLink& Link() { return link_; }

  // PaneView
  QWidget& Surface() override { return *this->viewport(); }
  void TakeFocus() override { this->setFocus(Qt::MouseFocusReason); }
  Hit HitTest(QPoint point) const override { return link_.HitTest(point); }
  int Moved(int index, Move move) const override {
    // The cursor moves from the view's current item, which mirrors the pane's focus.
    auto* self = const_cast<ItemView*>(this);
    const QModelIndex moved = self->moveCursor(ActionOf(move), Qt::NoModifier);
    return moved.isValid() ? moved.row() : index;
  }
  QPoint ContentPoint(QPoint point) const override { return link_.ContentPoint(point); }
  std::vector<int> ItemsIn(const QRect& band) const override {
    return link_.ItemsIn(band, WholeRows());
  }
  void ScrollBy(int dy) override {
    this->verticalScrollBar()->setValue(this->verticalScrollBar()->value() + dy);
  }
  void EnsureVisible(int index) override {
    if (this->model()) this->scrollTo(this->model()->index(index, 0));
  }
  QRect ItemRect(int index) const override {
    return this->model() ? this->visualRect(this->model()->index(index, 0)) : QRect();
  }
  void ShowBand(const QRect& band) override { link_.ShowBand(band); }
  std::pair<int, int> VisibleItems() const override { return link_.VisibleItems(); }
  bool DragsFrom(Part part) const override { return part == Part::Item; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    Forward(*event, [&](PaneController& c) { return c.MousePress(*event); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    Forward(*event, [&](PaneController& c) { return c.MouseMove(*event); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Forward(*event, [&](PaneController& c) { return c.MouseRelease(*event); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    Forward(*event, [&](PaneController& c) { return c.MouseDoubleClick(*event); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    Forward(*event, [&](PaneController& c) { return c.KeyPress(*event); });
  }
  void paintEvent(QPaintEvent* event) override {
    QtView::paintEvent(event);
    link_.PaintBand();
  }
  void reset() override {
    QtView::reset();
    link_.Mirror();
  }

 private:
  // The details view's band takes whole rows, as its rows span the view.
  static constexpr bool WholeRows() { return std::is_same_v<QtView, QTreeView>; }
  static typename QtView::CursorAction ActionOf(Move move) {
    switch (move) {
      case Move::Left:
        return QtView::MoveLeft;
      case Move::Right:
        return QtView::MoveRight;
      case Move::Up:
        return QtView::MoveUp;
      case Move::Down:
        return QtView::MoveDown;
      case Move::PageUp:
        return QtView::MovePageUp;
      case Move::PageDown:
        return QtView::MovePageDown;
      case Move::Home:
        return QtView::MoveHome;
      case Move::End:
        return QtView::MoveEnd;
    }
    return QtView::MoveDown;
  }
  // Input goes to the pane's controller; what it does not take is the parent's.
  template <class Handler>
  void Forward(QEvent& event, Handler&& handler) {
    PaneController* controller = link_.Controller();
    if (!controller || !handler(*controller)) event.ignore();
  }

  ItemViewLink link_;
};

// The Icons and List views. In the List view every item is as wide as the widest name needs,
// up to the view's width, so that no name is cut beside empty room; one size for all items
// keeps laying out a big folder as cheap as it was.
class ItemListView final : public ItemView<QListView> {
 public:
  ItemListView(selection::PaneSelection& selection, QWidget* parent);

 protected:
  void reset() override;
  void changeEvent(QEvent* event) override;

 private:
  class Delegate;
  // The row whose name is the widest in the view's font, -1 for none.
  void FindWidestName();

  int widest_row_ = -1;
};

// The Details view: rows and columns, sorted by a click on a column's header.
class ItemDetailsView final : public ItemView<QTreeView> {
 public:
  ItemDetailsView(selection::PaneSelection& selection, QWidget* parent);
  // The name column takes the room the other columns leave: names are what tells files apart.
  void setModel(QAbstractItemModel* model) override;
};

}  // namespace ui
