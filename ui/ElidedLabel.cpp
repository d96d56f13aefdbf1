#include "ui/ElidedLabel.h"

#include <QPainter>

namespace ui {

void ElidedLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Screen readers hear the new line: the name changes with it.
  setAccessibleName(text);
  update();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
}

}  // namespace ui
