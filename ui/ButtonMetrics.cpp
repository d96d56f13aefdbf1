/*
 * Sizes the control's buttons and builds their font from the interface font. MakeButtonFont
 * supplies the font that ButtonSize and RowTextHeight measure with, so a button's size follows its
 * font and caption.
 */
#include "ui/ButtonMetrics.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "ui/InterfaceFont.h"

namespace ui {
namespace {

constexpr int kPaddingWidth = 14;
constexpr int kPaddingHeight = 10;
constexpr int kIconSize = 16;
constexpr int kUploadListExtraWidth = 8;
constexpr int kIconOnlySide = 10;

}  // namespace

QFont MakeButtonFont(const QString& faceName, int pointSize) {
  QFont font = InterfaceFont();
  // The point size is turned into pixels and set as a pixel size, so the font keeps that height on
  // screen.
  if (pointSize > 0) font.setPixelSize(PointsToPixels(pointSize));
  // A face the desktop lacks gives way to the interface font's.
  if (!faceName.isEmpty()) font.setFamilies(QStringList{faceName} + font.families());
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
  // The icon room grows with tall text. A 15-pixel line gets max(10, 16) = 16 pixels, and a
  // 25-pixel line gets 20.
  if (kind != ButtonKind::Plain) width += std::max(textHeight - 5, kIconSize);
  if (kind == ButtonKind::UploadList) width += kUploadListExtraWidth;
  return QSize(width, textHeight + kPaddingHeight);
}

int RowTextHeight(const QFont& font) {
  return QFontMetrics(font).height();
}

}  // namespace ui
