/*
 * Draws one line of text cut in the middle to fit the label's width. The whole text is offered as
 * a tooltip only when the cut text differs from it.
 */
#include "ui/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace ui {

void ElidedLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Screen readers hear the new line: the name changes with it.
  setAccessibleName(text);
  update();
}

bool ElidedLabel::IsCut() const {
  return Shown() != text_;
}

bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // When the text fits, no tooltip shows and any open one is hidden.
    if (IsCut()) {
      QToolTip::showText(help->globalPos(), text_, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Shown());
}

QString ElidedLabel::Shown() const {
  // This is recomputed on each paint and each tooltip, so a resize needs no stored state.
  return fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
}

}  // namespace ui
