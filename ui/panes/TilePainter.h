#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <vector>

#include "selection/LimitChecker.h"
#include "ui/PaneSettings.h"
#include "ui/panes/ItemMarks.h"
#include "ui/panes/TileGeometry.h"

class QPainter;
class QPalette;
class QStyle;
class QWidget;

namespace selection {
class PaneItem;
}  // namespace selection

namespace ui {

// What a tile looks like besides its item: whether the item is selected, focused or under a
// drag, whether the grid has the focus, the mouse is over the tile, a rotate button is held,
// and whether the pane has check marks.
struct TileState {
  bool selected = false;
  bool focused = false;
  bool dropHighlighted = false;
  bool gridFocused = false;
  bool hot = false;
  bool leftPressed = false;
  bool rightPressed = false;
  bool checkMarks = false;
};

class TileTexts;

// Paints one thumbnail tile: frame and selection, the preview or icon, name, the text of a
// broken limit or the description (or its link), check box or radio button, quality meter,
// rotate buttons. The same rectangles serve the grid's hit tests. Made for one paint (or one
// hit test) with the pane's settings and the tile geometry made from them.
class TilePainter final {
 public:
  TilePainter(const PaneSettings& settings, const TileGeometry& geometry,
              selection::LimitChecker& limits, const QWidget& widget, TileTexts& texts);

  const TileGeometry& Geometry() const { return geometry_; }
  const PaneSettings& Settings() const { return settings_; }
  // The tile's area must show the pane's background already: the grid fills its whole view
  // once rather than every tile.
  void Paint(QPainter& painter, QPoint origin, selection::PaneItem& item,
             const TileState& state) const;

  // Which parts the tile shows for the item.
  bool ShowsCheckBox(selection::PaneItem& item, const TileState& state) const;
  bool ShowsMeter(selection::PaneItem& item) const;
  bool ShowsDescription(selection::PaneItem& item) const;
  bool ShowsRotateButtons(selection::PaneItem& item, const TileState& state) const;

  // The whole of a text the tile shows cut at `inTile` (the name, a limit's text, the
  // description); empty where no text is cut.
  QString CutTextAt(QPoint inTile, selection::PaneItem& item) const;

  // The bars' colours from the top: the last format on top.
  std::vector<QColor> MeterColors(int width, int height) const;

 private:
  LimitBreak Broken(selection::PaneItem& item) const {
    return BrokenLimit(checker_, settings_.limits, item);
  }
  // The texts as the tile draws them.
  static QString NameText(const selection::PaneItem& item);
  QString DescriptionText(selection::PaneItem& item, LimitBreak broken) const;
  QColor SelectionColor(bool selected, bool focused) const;
  QColor NameColor(bool selected, bool focused) const;
  QColor IncorrectColor(bool selected, bool focused) const;
  void PaintPicture(QPainter& painter, const QRect& picture, selection::PaneItem& item) const;
  void PaintFocus(QPainter& painter, const QRect& ring) const;
  void PaintCheckBox(QPainter& painter, const QRect& box, bool checked) const;
  void PaintMeter(QPainter& painter, const QRect& meter, selection::PaneItem& item) const;
  void PaintDescription(QPainter& painter, const QRect& line, selection::PaneItem& item) const;

  const PaneSettings& settings_;
  selection::LimitChecker& checker_;
  const QWidget& widget_;
  TileTexts& texts_;
  const TileGeometry& geometry_;
  QFont link_font_;
};

}  // namespace ui
