#include "ui/TileIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace ui {
namespace {

constexpr int kFallbackSize = 32;
constexpr int kButtonSize = 16;
const QColor kRotateArrowColour(0x20, 0x40, 0x90);

}  // namespace

QPixmap TileIcons::FromFile(const std::filesystem::path& file, int size) {
  const QString key =
      QStringLiteral("sendora-icon:%1:%2").arg(QString::fromStdString(file.string())).arg(size);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap.load(QString::fromStdString(file.string()));
  if (pixmap.isNull())
    return Fallback().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (pixmap.width() != size || pixmap.height() != size) {
    pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QPixmap TileIcons::Fallback() {
  static const QPixmap page = [] {
    QPixmap pixmap(kFallbackSize, kFallbackSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.moveTo(6.5, 2.5);
    outline.lineTo(20.5, 2.5);
    outline.lineTo(26.5, 8.5);
    outline.lineTo(26.5, 29.5);
    outline.lineTo(6.5, 29.5);
    outline.closeSubpath();
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.drawPolyline(QPolygonF({QPointF(20.5, 2.5), QPointF(20.5, 8.5), QPointF(26.5, 8.5)}));
    return pixmap;
  }();
  return page;
}

QPixmap TileIcons::RotateButton(bool left, bool pressed) {
  QPixmap pixmap(kButtonSize, kButtonSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  painter.setBrush(pressed ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xF4, 0xF4, 0xF4));
  painter.drawRoundedRect(QRectF(0.5, 0.5, kButtonSize - 1, kButtonSize - 1), 3, 3);
  if (pressed) painter.translate(1, 1);
  // Three quarters of a circle from the top, the way the button turns (clockwise on the left
  // button), and the arrowhead at its end: at the left going up for clockwise, at the right
  // going up for counter-clockwise.
  const QRectF circle(4, 4, 8, 8);
  constexpr int kTop = 90 * 16;
  constexpr int kThreeQuarters = 270 * 16;
  painter.setPen(QPen(kRotateArrowColour, 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(circle, kTop, left ? -kThreeQuarters : kThreeQuarters);
  painter.setBrush(kRotateArrowColour);
  painter.setPen(Qt::NoPen);
  const qreal end = left ? circle.left() : circle.right();
  painter.drawPolygon(
      QPolygonF({QPointF(end - 2.5, 9), QPointF(end + 2.5, 9), QPointF(end, circle.top() + 0.5)}));
  return pixmap;
}

}  // namespace ui
