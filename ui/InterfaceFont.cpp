/*
 * Derives the control's interface font from the application font, sized in pixels for the primary
 * screen.
 */
#include "ui/InterfaceFont.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cmath>

namespace ui {
namespace {

constexpr int kPointsPerInch = 72;
constexpr int kInterfacePoints = 8;

}  // namespace

int PointsToPixels(int points) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  // At 96 dots per inch, 8 points give 8 × 96 / 72 ≈ 10.67, rounded to 11 pixels; 96 is assumed
  // when there is no screen.
  return static_cast<int>(std::lround(points * dpi / kPointsPerInch));
}

QFont InterfaceFont() {
  QFont font = QGuiApplication::font();
  // Without the face the desktop's own stands in.
  font.setFamilies({QStringLiteral("Carlito"), font.family()});
  font.setPixelSize(PointsToPixels(kInterfacePoints));
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace ui
