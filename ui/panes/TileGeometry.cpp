/*
 * Lays out one tile's parts from the preview size and what is shown. The picture sits one margin
 * in from the tile's corner, and the check box, meter and rotate buttons sit one margin inside its
 * corners. The text lines stack below it, and each one shown adds to the tile's height.
 */
#include "ui/panes/TileGeometry.h"

#include <algorithm>

namespace ui {
namespace {

constexpr int kMargin = 5;
constexpr int kCheckBoxSize = 13;
constexpr int kRotateButtonSize = 16;
constexpr int kMeterWidth = 13;
constexpr int kMeterBarPitch = 7;
constexpr int kLineHeight = 20;

// Rectangles from edges, right and bottom exclusive, as the tile's rules give them.
QRect Edges(int left, int top, int right, int bottom) {
  // Example: Edges(5, 5, 105, 105) gives QRect(5, 5, 100, 100), whose bottom() is 104.
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

TileGeometry TileGeometry::Make(int previewSize, bool showFileNames, bool showDescriptions,
                                int meterFormats) {
  TileGeometry tile;
  const int s = std::max(previewSize, 0);
  tile.picture = Edges(kMargin, kMargin, s + kMargin, s + kMargin);
  const QRect& p = tile.picture;
  const int right = p.x() + p.width();
  const int bottom = p.y() + p.height();
  tile.checkBox = Edges(p.x() + kMargin, p.y() + kMargin, p.x() + kMargin + kCheckBoxSize,
                        p.y() + kMargin + kCheckBoxSize);
  if (meterFormats > 0) {
    // Three formats give a meter from y 10 to 34, 24 high: 7 pixels a bar plus room for its
    // border.
    tile.meter = Edges(right - kMargin - kMeterWidth, p.y() + kMargin, right - kMargin,
                       p.y() + kMeterBarPitch * meterFormats + 8);
  }
  tile.rotateLeft = Edges(p.x() + kMargin, bottom - kMargin - kRotateButtonSize,
                          p.x() + kMargin + kRotateButtonSize, bottom - kMargin);
  tile.rotateRight = Edges(right - kMargin - kRotateButtonSize,
                           bottom - kMargin - kRotateButtonSize, right - kMargin, bottom - kMargin);
  int lineTop = bottom + kMargin;
  int height = s + 2 * kMargin;
  if (showFileNames) {
    tile.nameLine = Edges(p.x(), lineTop, right, lineTop + kLineHeight);
    lineTop += kLineHeight;
    height += kLineHeight;
  }
  if (showDescriptions) {
    tile.descriptionLine =
        Edges(p.x() + kMargin, lineTop + kMargin, right - kMargin, lineTop + kMargin + kLineHeight);
    height += kLineHeight + 2 * kMargin;
  }
  // The meter gets no margin, but the tile holds it.
  if (meterFormats > 0) height = std::max(height, tile.meter.y() + tile.meter.height());
  tile.size = QSize(s + 2 * kMargin, height);
  return tile;
}

}  // namespace ui
