#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <utility>
#include <vector>

class QPainter;

namespace ui {

// The texts tiles draw (names, the description link, limit texts), each laid out once:
// shaping a line of text costs more than everything else a tile draws, and a grid scrolling
// back and forth shows the same names again and again.
class TileTexts final {
 public:
  // `text` on one line centred in `line`, in `font` and the painter's pen; when wider, cut
  // with an ellipsis where `elide` says (in the middle for names, whose ends tell files apart).
  void Draw(QPainter& painter, const QRect& line, const QString& text, const QFont& font,
            Qt::TextElideMode elide = Qt::ElideRight);
  // Whether `text` is cut in `line`.
  static bool IsCut(const QRect& line, const QString& text, const QFont& font);

 private:
  // A few screens of tiles; past this the oldest layouts are simply dropped together.
  static constexpr qsizetype kMostKept = 4096;
  static constexpr std::size_t kMostFonts = 4;

  const QString& KeyOf(const QFont& font);

  QHash<QString, QStaticText> laid_out_;
  // The keys of the few fonts tiles use; making a font's key costs as much as a lookup.
  std::vector<std::pair<QFont, QString>> font_keys_;
};

}  // namespace ui
