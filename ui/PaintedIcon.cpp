/*
 * Makes QIcons whose pictures are drawn on demand by a painting function, at whatever size and
 * device pixel ratio is asked, rather than scaled from a bitmap. PaintedIconEngine renders into a
 * transparent pixmap scaled so that the function draws in a square box of fixed units. It lets the
 * style derive the other modes' looks. The arrow icons for the upload-list buttons are filled
 * paths in a 16-unit box, mirrored for the removing ones.
 */
#include "ui/PaintedIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace ui {
namespace {

class PaintedIconEngine final : public QIconEngine {
 public:
  PaintedIconEngine(std::function<void(QPainter&)> draw, int box)
      : draw_(std::move(draw)), box_(box) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // For a 16 by 16 rect on a device of ratio 2, a 32 by 32 pixmap is rendered and then marked
    // ratio 2, so it is drawn back into the 16-unit rect without being scaled down.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPixmap pixmap = Render(rect.size() * ratio, mode);
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return Render(size, mode);
  }
  // Asked for `size` screen pixels, `scale` of them to a layout pixel.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QPixmap pixmap = Render(size, mode);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new PaintedIconEngine(draw_, box_); }

 private:
  QPixmap Render(QSize pixels, QIcon::Mode mode) const {
    QPixmap pixmap(pixels);
    // An empty size gives a null pixmap, returned without painting.
    if (pixmap.isNull()) return pixmap;
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      // Scales the box to the pixmap: with box 16 and 32 by 32 pixels, one drawing unit is two
      // pixels.
      painter.scale(pixels.width() / static_cast<qreal>(box_),
                    pixels.height() / static_cast<qreal>(box_));
      draw_(painter);
    }
    // Other modes, such as Disabled or Selected, take the style's generated look of the normal
    // picture.
    if (mode == QIcon::Normal || mode == QIcon::Active) return pixmap;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }

  std::function<void(QPainter&)> draw_;
  int box_;
};

constexpr int kArrowBox = 16;
const QColor kArrowColour(0x1c, 0x5a, 0xa8);

// Arrows pointing right, as the upload-list buttons move files into the upload list; the
// removing ones are their mirror images.
QPainterPath RightArrow() {
  QPainterPath arrow;
  arrow.addPolygon(QPolygonF({{2, 6}, {8, 6}, {8, 1}, {15, 8}, {8, 15}, {8, 10}, {2, 10}}));
  arrow.closeSubpath();
  return arrow;
}

QPainterPath DoubleRightArrow() {
  QPainterPath arrow;
  arrow.addPolygon(QPolygonF({{2, 1}, {9, 8}, {2, 15}}));
  arrow.closeSubpath();
  arrow.addPolygon(QPolygonF({{8, 1}, {15, 8}, {8, 15}}));
  arrow.closeSubpath();
  arrow.addRect(2, 6, 8, 4);
  // The triangles and the bar overlap. simplified merges them into one outline, which the default
  // odd-even fill would otherwise leave with holes where they cross.
  return arrow.simplified();
}

QPainterPath UpArrow() {
  QPainterPath arrow;
  arrow.addPolygon(QPolygonF({{8, 1}, {15, 8}, {11, 8}, {11, 15}, {5, 15}, {5, 8}, {1, 8}}));
  arrow.closeSubpath();
  return arrow;
}

void DrawArrow(QPainter& painter, const QPainterPath& arrow, bool mirrored) {
  if (mirrored) {
    // Maps x to 16 - x, so the right arrow's tip at 15 lands at 1 and the arrow points left.
    painter.translate(kArrowBox, 0);
    painter.scale(-1, 1);
  }
  painter.fillPath(arrow, kArrowColour);
}

}  // namespace

QIcon PaintedIcon(std::function<void(QPainter&)> draw, int box) {
  return QIcon(new PaintedIconEngine(std::move(draw), box));
}

QIcon IconOf(ArrowIcon arrow) {
  const bool mirrored = arrow == ArrowIcon::Remove || arrow == ArrowIcon::RemoveAll;
  QPainterPath path;
  switch (arrow) {
    case ArrowIcon::Add:
    case ArrowIcon::Remove:
      path = RightArrow();
      break;
    case ArrowIcon::AddAll:
    case ArrowIcon::RemoveAll:
      path = DoubleRightArrow();
      break;
    case ArrowIcon::Upload:
      path = UpArrow();
      break;
  }
  return PaintedIcon([path, mirrored](QPainter& painter) { DrawArrow(painter, path, mirrored); },
                     kArrowBox);
}

}  // namespace ui
