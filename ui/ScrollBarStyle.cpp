#include "ui/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <algorithm>

namespace ui {

namespace {

// Qt 6's raster engine keeps a fill of fewer than 96 spans on the painting thread. A row of
// screen pixels holds one span of a filled rectangle and two of an outline (at a ratio above 1
// the style's lines are filled as outlines), so 32 rows stay well below that.
constexpr int kBandRows = 32;

}  // namespace

void ScrollBarStyle::Apply(QAbstractScrollArea& area) {
  for (QScrollBar* bar : {area.horizontalScrollBar(), area.verticalScrollBar()}) {
    // A new style of the kind the bar has (the application's), owned by this one; the desktop's
    // default kind when that kind cannot be made by name.
    auto* style = new ScrollBarStyle(QStyleFactory::create(bar->style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
  }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  // Layout to screen pixels: the painter's own transform, the screen's ratio and the widget's
  // place in the window.
  const QTransform toDevice = painter->deviceTransform();
  const QRect pixels = toDevice.mapRect(QRectF(option->rect)).toAlignedRect();
  // A band is painted and copied by whole rows of screen pixels, which needs a painter that
  // only shifts and scales.
  if (control != CC_ScrollBar || pixels.height() <= kBandRows ||
      toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || !painter->device()) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The picture has the screen's ratio, so that the style draws what it draws for the screen;
  // each band is the control as the screen shows it, shifted up by whole screen pixels.
  const double ratio = painter->device()->devicePixelRatioF();
  QImage picture(pixels.width(), kBandRows, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  // The painter's transform that puts one unit on one screen pixel.
  const QTransform screenUnits = toDevice.inverted() * painter->worldTransform();
  for (int top = pixels.top(); top <= pixels.bottom(); top += kBandRows) {
    picture.fill(Qt::transparent);
    {
      QPainter bandPainter(&picture);
      bandPainter.setRenderHints(painter->renderHints());
      bandPainter.setFont(painter->font());
      bandPainter.setPen(painter->pen());
      bandPainter.setBrush(painter->brush());
      bandPainter.setLayoutDirection(painter->layoutDirection());
      bandPainter.setWorldTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -top) *
                                    QTransform::fromScale(1 / ratio, 1 / ratio));
      QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
    }
    const int rows = std::min(kBandRows, pixels.bottom() + 1 - top);
    painter->save();
    painter->setWorldTransform(QTransform::fromTranslate(pixels.left(), top) * screenUnits);
    painter->drawImage(QRectF(0, 0, pixels.width(), rows), picture,
                       QRectF(0, 0, pixels.width(), rows));
    painter->restore();
  }
}

}  // namespace ui
