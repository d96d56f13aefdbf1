#include "ui/panes/TileTexts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ui {

const QString& TileTexts::KeyOf(const QFont& font) {
  for (const auto& [known, key] : font_keys_) {
    if (known == font) return key;
  }
  if (font_keys_.size() >= kMostFonts) font_keys_.clear();
  return font_keys_.emplace_back(font, font.key()).second;
}

void TileTexts::Draw(QPainter& painter, const QRect& line, const QString& text, const QFont& font) {
  // The font and the width decide the layout as much as the text does.
  const QString key =
      KeyOf(font) + QChar(u'\x1f') + QString::number(line.width()) + QChar(u'\x1f') + text;
  auto found = laid_out_.constFind(key);
  if (found == laid_out_.constEnd()) {
    if (laid_out_.size() >= kMostKept) laid_out_.clear();
    const QFontMetricsF metrics(font);
    QStaticText layout(metrics.elidedText(text, Qt::ElideRight, line.width()));
    layout.setTextFormat(Qt::PlainText);
    layout.setPerformanceHint(QStaticText::AggressiveCaching);
    layout.prepare(QTransform(), font);
    found = laid_out_.insert(key, layout);
  }
  const QSizeF size = found->size();
  const QPointF at(line.x() + (line.width() - size.width()) / 2,
                   line.y() + (line.height() - size.height()) / 2);
  if (painter.font() != font) painter.setFont(font);
  painter.drawStaticText(at, *found);
}

}  // namespace ui
