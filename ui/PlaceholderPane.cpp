/*
 * Paints an empty pane. It reads the background colour and the border style from the property
 * record on every paint, so a written property shows at the next repaint without any stored copy.
 */
#include "ui/PlaceholderPane.h"

#include <QPainter>

#include "control/PropertyRecord.h"
#include "ui/ColorConversion.h"

namespace ui {
namespace {

// The border-style values this pane draws; any other value leaves the pane without a border.
enum BorderStyle : std::int32_t { kNone = 0, kFixed3D = 1, kFixedSingle = 2 };

}  // namespace

PlaceholderPane::PlaceholderPane(QWidget* parent, const Sendora::PropertyRecord& properties,
                                 Sendora::PropertyId borderStyle)
    : QWidget(parent), properties_(properties), border_style_(borderStyle) {
  setFocusPolicy(Qt::StrongFocus);
}

void PlaceholderPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(properties_.Color(Sendora::PropertyId::PaneBackgroundColor)));
  // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and height, so
  // the outline is taken one pixel smaller to stay inside the widget.
  const QRect outer = rect().adjusted(0, 0, -1, -1);
  switch (properties_.EnumerationValue(border_style_)) {
    case kFixed3D:
      // Sunken: dark above and left, light below and right, two lines deep.
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(outer.topLeft(), outer.topRight());
      painter.drawLine(outer.topLeft(), outer.bottomLeft());
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(outer.bottomLeft(), outer.bottomRight());
      painter.drawLine(outer.topRight(), outer.bottomRight());
      painter.setPen(palette().color(QPalette::Shadow));
      // The shadow lines start one pixel in and stop one short of the far end, giving the second
      // line of the sunken edge.
      painter.drawLine(outer.topLeft() + QPoint(1, 1), outer.topRight() + QPoint(-1, 1));
      painter.drawLine(outer.topLeft() + QPoint(1, 1), outer.bottomLeft() + QPoint(1, -1));
      break;
    case kFixedSingle:
      painter.setPen(Qt::black);
      painter.drawRect(outer);
      break;
    default:
      break;
  }
}

}  // namespace ui
