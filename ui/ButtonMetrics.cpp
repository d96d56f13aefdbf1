#include "ui/ButtonMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr int kPaddingWidth = 14;
constexpr int kPaddingHeight = 10;
constexpr int kIconSize = 16;
constexpr int kUploadListExtraWidth = 8;
constexpr int kIconOnlySide = 10;
constexpr int kPointsPerInch = 72;

int ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

}  // namespace

QFont MakeButtonFont(const QString& faceName, int pointSize) {
  QFont font = QGuiApplication::font();
  if (pointSize > 0) {
    // Rounded as MulDiv rounds: the character height in pixels at the screen's resolution.
    font.setPixelSize(static_cast<int>(
        std::lround(static_cast<double>(pointSize) * ScreenDpiY() / kPointsPerInch)));
  }
  if (!faceName.isEmpty()) font.setFamily(faceName);
  font.setWeight(QFont::Normal);
  return font;
}

QSize ButtonSize(const QFont& font, const QString& text, ButtonKind kind) {
  if (text.isEmpty()) {
    return kind == ButtonKind::UploadList ? QSize(kIconOnlySide, kIconOnlySide) : QSize();
  }
  const QFontMetrics metrics(font);
  const int textHeight = metrics.height();
  int width = metrics.horizontalAdvance(text) + kPaddingWidth;
  if (kind != ButtonKind::Plain) width += std::max(textHeight - 5, kIconSize);
  if (kind == ButtonKind::UploadList) width += kUploadListExtraWidth;
  return QSize(width, textHeight + kPaddingHeight);
}

int RowTextHeight(const QFont& font) {
  return QFontMetrics(font).height();
}

}  // namespace ui
