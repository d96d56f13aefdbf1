#include "ui/SplitterBar.h"

#include <QPainter>

namespace ui {

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void SplitterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Alternate black and white pixels: visible on light and dark panes alike.
  painter.fillRect(rect(), Qt::white);
  painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

}  // namespace ui
