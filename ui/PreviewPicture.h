#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>

#include "selection/PaneItem.h"

namespace ui {

// The preview's pixels seen as an image, without a copy: the item keeps the pixels, and the
// image only looks at them while it is drawn.
inline QImage PreviewImage(const selection::Preview& preview) {
  return QImage(preview.pixels.data(), preview.size.width, preview.size.height,
                preview.size.width * 4, QImage::Format_RGB32);
}

// Where `inner` stands centred in `outer`: the offsets are truncated halves of the free
// space, never left of or above `outer` when `inner` is the larger.
inline QPoint CentredIn(const QRect& outer, QSize inner) {
  return outer.topLeft() + QPoint(std::max(0, (outer.width() - inner.width()) / 2),
                                  std::max(0, (outer.height() - inner.height()) / 2));
}

}  // namespace ui
