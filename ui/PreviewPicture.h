#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <algorithm>

#include "selection/PaneItem.h"

namespace ui {

// The preview's pixels seen as an image, without a copy: the item keeps the pixels, and the
// image only looks at them while it is drawn. It carries the preview's pixels per layout
// pixel, so that it draws at its layout size.
inline QImage PreviewImage(const selection::Preview& preview) {
  QImage image(preview.pixels.data(), preview.size.width, preview.size.height,
               preview.size.width * 4, QImage::Format_RGB32);
  image.setDevicePixelRatio(preview.devicePixelRatio);
  return image;
}

// Where `inner` stands centred in `outer`: the offsets are truncated halves of the free
// space, never left of or above `outer` when `inner` is the larger.
inline QPoint CentredIn(const QRect& outer, QSizeF inner) {
  return outer.topLeft() +
         QPoint(std::max(0, static_cast<int>((outer.width() - inner.width()) / 2)),
                std::max(0, static_cast<int>((outer.height() - inner.height()) / 2)));
}

// Draws the preview centred in `area`, cut at its edges (a preview made for a larger box
// stands in until the new one comes). Its pixels go one to one onto the screen's when it was
// made for the screen's ratio; a preview made for another ratio, or a picture smaller than
// its box, is scaled smoothly.
inline void DrawPreview(QPainter& painter, const QRect& area, const selection::Preview& preview) {
  const QImage image = PreviewImage(preview);
  const QSizeF shown = image.deviceIndependentSize();
  const QPoint origin = CentredIn(area, shown);
  const QRectF target = QRectF(origin, shown) & QRectF(area);
  const qreal ratio = image.devicePixelRatio();
  const QRectF source((target.topLeft() - origin) * ratio, target.size() * ratio);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform,
                        ratio != painter.device()->devicePixelRatio());
  painter.drawImage(target, image, source);
  painter.restore();
}

}  // namespace ui
