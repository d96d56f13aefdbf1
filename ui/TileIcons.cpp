#include "ui/TileIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include "platform/shell/ShellIcon.h"
#include "ui/PaintedIcon.h"

namespace ui {
namespace {

constexpr int kFallbackSize = 32;
constexpr int kButtonSize = 16;
// Screens beyond this many device pixels per layout pixel get the largest picture scaled.
constexpr int kLargestRatio = 4;
const QColor kRotateArrowColour(0x20, 0x40, 0x90);

QString CacheKey(const char* what, const QString& name, int size, qreal ratio) {
  return QStringLiteral("sendora-%1:%2:%3:%4").arg(QLatin1String(what), name).arg(size).arg(ratio);
}

// `picture` exactly `size` x `size` layout pixels at `ratio`: the theme may have no picture
// that large, and the icon never shrinks the tile's layout.
QPixmap Fitted(QPixmap picture, int size, qreal ratio) {
  const QSize pixels = QSize(size, size) * ratio;
  if (picture.size() != pixels) {
    picture = picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  picture.setDevicePixelRatio(ratio);
  return picture;
}

void DrawPage(QPainter& painter) {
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
}

}  // namespace

QIcon TileIcons::IconOf(const std::filesystem::path& file, int size) {
  // Views ask for their rows' icons at every paint; the pictures are read once.
  static QHash<QString, QIcon> icons;
  const QString key = CacheKey("icon-set", QString::fromStdString(file.string()), size, 1);
  if (const auto found = icons.constFind(key); found != icons.cend()) return *found;
  QIcon icon;
  for (const auto& picture : shell::ShellIcon::AllSizesOf(file, size * kLargestRatio)) {
    icon.addFile(QString::fromStdString(picture.string()));
  }
  if (icon.isNull()) icon = Fallback();
  icons.insert(key, icon);
  return icon;
}

QPixmap TileIcons::FromFile(const std::filesystem::path& file, int size, qreal ratio) {
  const QString key = CacheKey("icon", QString::fromStdString(file.string()), size, ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = IconOf(file, size).pixmap(QSize(size, size), ratio);
  if (pixmap.isNull()) return Fallback(size, ratio);
  pixmap = Fitted(pixmap, size, ratio);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QIcon TileIcons::Fallback() {
  static const QIcon page = PaintedIcon(DrawPage, kFallbackSize);
  return page;
}

QPixmap TileIcons::Fallback(int size, qreal ratio) {
  const QString key = CacheKey("fallback", QString(), size, ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = Fitted(Fallback().pixmap(QSize(size, size), ratio), size, ratio);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QPixmap TileIcons::RotateButton(bool left, bool pressed, qreal ratio) {
  const QString key = CacheKey(left ? "rotate-left" : "rotate-right",
                               pressed ? QStringLiteral("pressed") : QString(), kButtonSize, ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = QPixmap(QSize(kButtonSize, kButtonSize) * ratio);
  pixmap.setDevicePixelRatio(ratio);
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
  painter.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace ui
