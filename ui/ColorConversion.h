#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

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

// How much brighter the lighter of two colours is, by their relative luminance: 1 for the
// same, 21 for black on white. Text wants at least kReadableContrast against its background.
inline double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
inline constexpr double kReadableContrast = 4.5;

// `text` where it reads on `background`, else black or white, whichever reads better: the
// desktop's text colours are made for the desktop's own backgrounds, and a dark desktop's
// light text vanishes on a light pane.
inline QColor ReadableOn(const QColor& text, const QColor& background) {
  if (Contrast(text, background) >= kReadableContrast) return text;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

}  // namespace ui
