#pragma once

#include <QColor>

#include "control/ColorParsing.h"

namespace ui {

// A property colour (0x00BBGGRR, red in the low byte) as Qt's colour.
inline QColor ToQColor(Sendora::ColorValue value) {
  return QColor(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>((value >> 16) & 0xff));
}

// Qt's colour as a property colour.
inline Sendora::ColorValue FromQColor(const QColor& color) {
  return static_cast<Sendora::ColorValue>(color.red()) |
         static_cast<Sendora::ColorValue>(color.green()) << 8 |
         static_cast<Sendora::ColorValue>(color.blue()) << 16;
}

}  // namespace ui
