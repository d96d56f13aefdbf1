#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

namespace ui {

// Paints scroll bars in the application's style, a band of a few rows of screen pixels at a
// time. Qt's raster engine hands a fill of many rows (a gradient groove, a long line) to its
// thread pool and waits for those threads; on a busy machine they wait their turn behind every
// other program: at a load of 13 to 15 on two cores, a page of scrolling took 19 to 47 ms, of
// which the pane itself took about 1 ms. Each band is painted into a picture at the screen's
// ratio, too short for the engine to share out, and copied into place pixel for pixel.
class ScrollBarStyle final : public QProxyStyle {
 public:
  // Paints in `base`, which it takes; in the desktop's default style when null.
  explicit ScrollBarStyle(QStyle* base = nullptr) : QProxyStyle(base) {}
  // Both of the area's scroll bars take a style of this kind, owned by the bar.
  static void Apply(QAbstractScrollArea& area);

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
};

}  // namespace ui
