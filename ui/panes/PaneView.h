#pragma once

#include <QPoint>
#include <QRect>
#include <utility>
#include <vector>

class QWidget;

namespace ui {

// A view of a pane's items as its controller sees it: where an item lies and which part of it
// is under a point, where a key moves the focus, what a band covers, and scrolling. The
// thumbnail grid, the list and the details view each are one; the controller turns the input
// they receive into selection and commands the same way for all of them.
class PaneView {
 public:
  enum class Part { None, Item, Picture, CheckBox, RotateLeft, RotateRight, Description };
  struct Hit {
    int index = -1;
    Part part = Part::None;
  };
  enum class Move { Left, Right, Up, Down, PageUp, PageDown, Home, End };

  // The widget that receives the mouse: points are in its coordinates.
  virtual QWidget& Surface() = 0;
  // A press gives the view the keyboard focus.
  virtual void TakeFocus() = 0;
  virtual Hit HitTest(QPoint point) const = 0;
  // The item a key moves the focus to from `index`.
  virtual int Moved(int index, Move move) const = 0;
  // The point in content coordinates, which stay put while the view scrolls.
  virtual QPoint ContentPoint(QPoint point) const = 0;
  // The items whose rectangles meet `band` (content coordinates), in ascending order.
  virtual std::vector<int> ItemsIn(const QRect& band) const = 0;
  // Scrolls by `dy` pixels (negative: up), within the scroll range.
  virtual void ScrollBy(int dy) = 0;
  virtual void EnsureVisible(int index) = 0;
  // Where the item lies on the surface now.
  virtual QRect ItemRect(int index) const = 0;
  // The band to draw (content coordinates); a null rectangle draws none.
  virtual void ShowBand(const QRect& band) = 0;
  // The first and one past the last item that may be on screen now.
  virtual std::pair<int, int> VisibleItems() const = 0;
  // Whether a press on `part` may start dragging the selected files away.
  virtual bool DragsFrom(Part part) const = 0;

 protected:
  ~PaneView() = default;
};

}  // namespace ui
