/*
 * Paints one centred line of text over a solid background in place of the pane's items, while
 * mouse input passes through to the widgets beneath.
 */
#include "ui/panes/PanePlaceholder.h"

#include <QPainter>

namespace ui {
namespace {

// The text's top, centred across the pane.
constexpr int kTextTop = 30;

}  // namespace

PanePlaceholder::PanePlaceholder(QWidget* parent) : QWidget(parent), PaintedRole(this) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanePlaceholder::SetText(const QString& text, const QColor& background) {
  text_ = text;
  // The accessible name follows the text so that readers announce it, and it is set only when it
  // changes.
  if (accessibleName() != text) setAccessibleName(text);
  background_ = background;
  update();
}

void PanePlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, kTextTop, width(), painter.fontMetrics().height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
}

}  // namespace ui
