#include "ui/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <cmath>

namespace ui {

namespace {

// Qt 6's raster engine keeps a fill of fewer than 96 spans on the painting thread. A row of
// screen pixels holds one span of a filled rectangle and two of an outline (at a ratio above 1
// the style's lines are filled as outlines), so 32 rows stay well below that.
constexpr int kMostBandRows = 32;

// The band's height in layout rows at `ratio` screen pixels per layout pixel: the largest that
// covers whole rows of screen pixels, so that the bands meet without a seam. 0 when none does.
int BandHeight(double ratio) {
  constexpr double kSlack = 1e-6;
  for (int rows = static_cast<int>(kMostBandRows / ratio); rows > 0; --rows) {
    const double screenRows = rows * ratio;
    if (std::abs(screenRows - std::round(screenRows)) < kSlack) return rows;
  }
  return 0;
}

}  // namespace

void ScrollBarStyle::Apply(QAbstractScrollArea& area) {
  for (QScrollBar* bar : {area.horizontalScrollBar(), area.verticalScrollBar()}) {
    // The default base is a style of the application's kind, owned by this one.
    auto* style = new ScrollBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
  }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  // Screen pixels per layout pixel, from the painter: a widget can be painted into a picture
  // of another ratio than its screen's.
  const QTransform toDevice = painter->deviceTransform();
  const double ratio = toDevice.m22();
  const int band = ratio > 0 ? BandHeight(ratio) : 0;
  const QRect area = option->rect;
  // A band is copied into place pixel for pixel, which needs a painter that only shifts and
  // scales alike both ways.
  if (control != CC_ScrollBar || band == 0 || area.height() <= band ||
      toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  QImage picture(QSize(area.width(), band) * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  for (int top = area.top(); top <= area.bottom(); top += band) {
    picture.fill(Qt::transparent);
    {
      QPainter bandPainter(&picture);
      bandPainter.setRenderHints(painter->renderHints());
      bandPainter.setFont(painter->font());
      bandPainter.setPen(painter->pen());
      bandPainter.setBrush(painter->brush());
      bandPainter.setLayoutDirection(painter->layoutDirection());
      bandPainter.translate(-area.left(), -top);
      QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
    }
    const int rows = std::min(band, area.bottom() + 1 - top);
    painter->drawImage(QRect(area.left(), top, area.width(), rows), picture,
                       QRect(QPoint(0, 0), QSize(area.width(), rows) * ratio));
  }
}

}  // namespace ui
