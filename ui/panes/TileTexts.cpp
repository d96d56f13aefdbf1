#include "ui/panes/TileTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

const QString& TileTexts::KeyOf(const QFont& font) {
  for (const auto& [known, key] : font_keys_) {
    if (known == font) return key;
  }
  if (font_keys_.size() >= kMostFonts) font_keys_.clear();
  return font_keys_.emplace_back(font, font.key()).second;
}

bool TileTexts::IsCut(const QRect& line, const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  return metrics.elidedText(text, Qt::ElideRight, line.width()) != text;
}

void TileTexts::Draw(QPainter& painter, const QRect& line, const QString& text, const QFont& font,
                     Qt::TextElideMode elide) {
  // The font, the width and where a cut goes decide the layout as much as the text does.
  const QString key = KeyOf(font) + QChar(u'\x1f') + QString::number(line.width()) +
                      QChar(u'\x1f') + QString::number(elide) + QChar(u'\x1f') + text;
  // A laid-out text draws its font's underline wrongly: at the line's left edge the first
  // time, not at all when drawn again from the cache. The letters go without it, and the
  // underline is drawn here under them.
  QFont letters = font;
  if (font.underline()) letters.setUnderline(false);
  auto found = laid_out_.constFind(key);
  if (found == laid_out_.constEnd()) {
    if (laid_out_.size() >= kMostKept) laid_out_.clear();
    const QFontMetricsF metrics(font);
    QStaticText layout(metrics.elidedText(text, elide, line.width()));
    layout.setTextFormat(Qt::PlainText);
    layout.setPerformanceHint(QStaticText::AggressiveCaching);
    layout.prepare(QTransform(), letters);
    found = laid_out_.insert(key, layout);
  }
  const QSizeF size = found->size();
  const QPointF at(line.x() + (line.width() - size.width()) / 2,
                   line.y() + (line.height() - size.height()) / 2);
  if (painter.font() != letters) painter.setFont(letters);
  painter.drawStaticText(at, *found);
  if (font.underline()) {
    const QFontMetricsF metrics(font);
    const qreal thickness = std::max<qreal>(1, std::round(metrics.lineWidth()));
    const qreal top =
        std::round(at.y() + metrics.ascent() + metrics.underlinePos() - thickness / 2);
    painter.fillRect(QRectF(std::round(at.x()), top, std::round(size.width()), thickness),
                     painter.pen().color());
  }
}

}  // namespace ui
