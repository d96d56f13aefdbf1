#pragma once

#include <QRect>
#include <QSize>

namespace ui {

// Where the parts of one thumbnail tile lie, in tile coordinates, for previews of
// `previewSize` pixels, with or without names and descriptions, and a quality meter of
// `meterFormats` bars. A part that is not shown keeps an empty rectangle.
struct TileGeometry {
  static TileGeometry Make(int previewSize, bool showFileNames, bool showDescriptions,
                           int meterFormats);

  QRect picture;
  QRect checkBox;
  QRect meter;
  QRect rotateLeft;
  QRect rotateRight;
  QRect nameLine;
  QRect descriptionLine;
  QSize size;  // the whole tile
};

}  // namespace ui
