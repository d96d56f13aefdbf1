/*
 * Paints one thumbnail tile into a painter moved to the tile's origin. It paints frame and
 * selection, focus ring, picture, name, limit text or description, check box, meter and rotate
 * buttons in that order, so the later parts lie over the picture. Colours come from the settings,
 * or from the widget's palette where system colours are on. Broken and the Shows predicates decide
 * which parts appear. CutTextAt uses the same geometry, texts and fonts, so a tooltip gives
 * exactly what the tile cut. The painter holds only references besides its link font, so what it
 * refers to must outlive it.
 */
#include "ui/panes/TilePainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "platform/shell/ShellIcon.h"
#include "selection/LimitChecker.h"
#include "selection/PaneItem.h"
#include "ui/ColorConversion.h"
#include "ui/PreviewPicture.h"
#include "ui/TileIcons.h"
#include "ui/panes/ItemMarks.h"
#include "ui/panes/TileTexts.h"

namespace ui {
namespace {

constexpr int kFrameGrowth = 4;
// A meter 13 wide holds a 1-pixel border, a 1-pixel gap, a 9-pixel bar, a gap and a border; bars 6
// high at a pitch of 7 leave a one-pixel gap, and this pitch must match the one TileGeometry sizes
// the meter with.
constexpr int kMeterBarLeft = 2;
constexpr int kMeterBarTop = 2;
constexpr int kMeterBarWidth = 9;
constexpr int kMeterBarHeight = 6;
constexpr int kMeterBarPitch = 7;

// The description's first line: up to the first line feed, carriage return or tab.
QString FirstLine(const std::u16string& text) {
  // With no separator find_first_of gives npos, and substr keeps the whole text; an empty text
  // gives an empty line.
  const std::size_t end = text.find_first_of(u"\n\r\t");
  const std::u16string line = text.substr(0, end);
  return QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace

TilePainter::TilePainter(const PaneSettings& settings, const TileGeometry& geometry,
                         selection::LimitChecker& limits, const QWidget& widget, TileTexts& texts)
    : settings_(settings),
      checker_(limits),
      widget_(widget),
      texts_(texts),
      geometry_(geometry),
      link_font_(widget.font()) {
  // CutTextAt measures the edit link in this same font, so its cut test matches the drawing.
  link_font_.setUnderline(true);
}

QColor TilePainter::SelectionColor(bool selected, bool focused) const {
  // Paint recognises the pane's background and skips the selection fills; a selection colour set
  // equal to the background is skipped the same way.
  if (!selected) return settings_.paneBackground;
  if (settings_.useSystemColors) {
    return focused ? widget_.palette().color(QPalette::Active, QPalette::Highlight)
                   : widget_.palette().color(QPalette::Inactive, QPalette::Mid);
  }
  return focused ? settings_.activeSelection : settings_.inactiveSelection;
}

QColor TilePainter::NameColor(bool selected, bool focused) const {
  if (settings_.useSystemColors) {
    // Only a selected tile in a focused grid gets the highlighted-text colour; Paint passes a
    // drop-highlighted tile as selected.
    return selected && focused ? widget_.palette().color(QPalette::HighlightedText)
                               : widget_.palette().color(QPalette::WindowText);
  }
  if (selected) return focused ? settings_.nameActiveSelected : settings_.nameInactiveSelected;
  return focused ? settings_.nameActiveUnselected : settings_.nameInactiveUnselected;
}

QColor TilePainter::IncorrectColor(bool selected, bool focused) const {
  if (selected) {
    return focused ? settings_.incorrectActiveSelected : settings_.incorrectInactiveSelected;
  }
  return focused ? settings_.incorrectActiveUnselected : settings_.incorrectInactiveUnselected;
}

bool TilePainter::ShowsCheckBox(selection::PaneItem& item, const TileState& state) const {
  // A tile that breaks a limit gets no check box, and no meter or description either.
  return state.checkMarks && !item.IsFolder() && Broken(item) == LimitBreak::None;
}

bool TilePainter::ShowsMeter(selection::PaneItem& item) const {
  if (settings_.meterFormats.empty() || item.IsFolder() || !item.GetPreview()) return false;
  const auto& original = item.GetPreview()->originalSize;
  // A preview whose original size is zero in either direction is not rated and gets no meter.
  return original.width >= 1 && original.height >= 1 && Broken(item) == LimitBreak::None;
}

bool TilePainter::ShowsDescription(selection::PaneItem& item) const {
  return settings_.showDescriptions && !item.IsFolder() && Broken(item) == LimitBreak::None;
}

bool TilePainter::ShowsRotateButtons(selection::PaneItem& item, const TileState& state) const {
  return state.hot && CanRotate(settings_, Broken(item), item);
}

std::vector<QColor> TilePainter::MeterColors(int width, int height) const {
  std::vector<QColor> colors;
  // Walked from the last format, so its colour comes first and PaintMeter puts it in the top bar.
  for (auto format = settings_.meterFormats.rbegin(); format != settings_.meterFormats.rend();
       ++format) {
    switch (Sendora::RateQuality(*format, width, height)) {
      case Sendora::QualityRating::High:
        colors.push_back(settings_.meterHigh);
        break;
      case Sendora::QualityRating::Acceptable:
        colors.push_back(settings_.meterAcceptable);
        break;
      case Sendora::QualityRating::Low:
        colors.push_back(settings_.meterLow);
        break;
    }
  }
  return colors;
}

void TilePainter::Paint(QPainter& painter, QPoint origin, selection::PaneItem& item,
                        const TileState& state) const {
  // All geometry stays in tile coordinates; restore gives the caller its painter back unchanged.
  painter.save();
  painter.translate(origin);
  const bool selected = state.selected;
  const QColor selection = SelectionColor(selected, state.gridFocused);
  const bool onBackground = selection == settings_.paneBackground;
  const QRect& picture = geometry_.picture;

  // The picture area grown by the frame's margin, its ring in the selection colour and its
  // outer line in the frame's. Thin strips: a large fill would be shared out among threads,
  // which costs more than it saves for a tile.
  const QRect framed = picture.adjusted(-kFrameGrowth, -kFrameGrowth, kFrameGrowth, kFrameGrowth);
  if (!onBackground) {
    // Example: for a 100-pixel picture at (5, 5), framed runs from 1 to 108; the strips cover rows
    // 1 to 4 and 105 to 108, and columns 1 to 4 and 105 to 108 beside the picture. bottom() and
    // right() are inclusive, so +1 starts just past the picture.
    painter.fillRect(framed.left(), framed.top(), framed.width(), kFrameGrowth, selection);
    painter.fillRect(framed.left(), picture.bottom() + 1, framed.width(), kFrameGrowth, selection);
    painter.fillRect(framed.left(), picture.top(), kFrameGrowth, picture.height(), selection);
    painter.fillRect(picture.right() + 1, picture.top(), kFrameGrowth, picture.height(), selection);
  }
  const QColor frame = state.hot ? settings_.activeFrame : settings_.inactiveFrame;
  // The one-pixel frame lies over the strips' outer edge; the side lines skip the corners that the
  // top and bottom lines drew.
  painter.fillRect(framed.left(), framed.top(), framed.width(), 1, frame);
  painter.fillRect(framed.left(), framed.bottom(), framed.width(), 1, frame);
  painter.fillRect(framed.left(), framed.top() + 1, 1, framed.height() - 2, frame);
  painter.fillRect(framed.right(), framed.top() + 1, 1, framed.height() - 2, frame);
  if (state.focused && state.gridFocused) PaintFocus(painter, framed.adjusted(-1, -1, 1, 1));
  PaintPicture(painter, picture, item);

  // A tile under a drag takes the selected text colours, but its frame keeps the unselected fill.
  const bool highlighted = selected || state.dropHighlighted;
  if (settings_.showFileNames) {
    const QRect& line = geometry_.nameLine;
    if (!onBackground) painter.fillRect(line, selection);
    const QColor name = NameColor(highlighted, state.gridFocused);
    painter.setPen(settings_.useSystemColors ? ReadableOn(name, selection) : name);
    // A space pads each side so the name does not touch the line's edges; middle elision keeps
    // both ends of the name.
    texts_.Draw(painter, line, QLatin1Char(' ') + NameText(item) + QLatin1Char(' '), widget_.font(),
                Qt::ElideMiddle);
  }
  const LimitBreak broken = Broken(item);
  // A broken limit's text takes the description's place, even for a folder; a folder with no
  // broken limit shows nothing there.
  if (settings_.showDescriptions && broken != LimitBreak::None) {
    painter.setPen(IncorrectColor(highlighted, state.gridFocused));
    texts_.Draw(painter, geometry_.descriptionLine, LimitBreakText(settings_, broken),
                widget_.font());
  } else if (settings_.showDescriptions && !item.IsFolder()) {
    PaintDescription(painter, geometry_.descriptionLine, item);
  }
  if (ShowsCheckBox(item, state)) PaintCheckBox(painter, geometry_.checkBox, item.IsChecked());
  if (ShowsMeter(item)) PaintMeter(painter, geometry_.meter, item);
  if (ShowsRotateButtons(item, state)) {
    const qreal ratio = widget_.devicePixelRatio();
    painter.drawPixmap(geometry_.rotateLeft.topLeft(),
                       TileIcons::RotateButton(true, state.leftPressed, ratio));
    painter.drawPixmap(geometry_.rotateRight.topLeft(),
                       TileIcons::RotateButton(false, state.rightPressed, ratio));
  }
  painter.restore();
}

QString TilePainter::NameText(const selection::PaneItem& item) {
  const std::u16string name = item.GetShownName();
  return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

QString TilePainter::DescriptionText(selection::PaneItem& item, LimitBreak broken) const {
  // Follows Paint's choice so that CutTextAt tests the shown text: limit text first, then nothing
  // for a folder, the link text for an empty editable description, and otherwise the description.
  if (broken != LimitBreak::None) return LimitBreakText(settings_, broken);
  if (item.IsFolder()) return {};
  if (item.GetDescription().empty() && !settings_.descriptionsReadOnly) {
    return settings_.editDescriptionText;
  }
  const std::u16string& description = item.GetDescription();
  return QString::fromUtf16(description.data(), static_cast<qsizetype>(description.size()));
}

QString TilePainter::CutTextAt(QPoint inTile, selection::PaneItem& item) const {
  if (settings_.showFileNames && geometry_.nameLine.contains(inTile)) {
    const QString name = NameText(item);
    // Measured with the same padding as drawn, but the tooltip gets the bare name.
    const bool cut = TileTexts::IsCut(geometry_.nameLine,
                                      QLatin1Char(' ') + name + QLatin1Char(' '), widget_.font());
    return cut ? name : QString();
  }
  if (settings_.showDescriptions && geometry_.descriptionLine.contains(inTile)) {
    const LimitBreak broken = Broken(item);
    const QString text = DescriptionText(item, broken);
    // An empty description that breaks no limit is measured in the link font, as PaintDescription
    // draws the edit link in it.
    const bool link = broken == LimitBreak::None && item.GetDescription().empty();
    // A description shows its first line only: the rest counts as cut too.
    const QString shown = FirstLine(text.toStdU16String());
    // Example: "Beach\nDay two" shows "Beach", so it counts as cut, and the tooltip gives all of
    // it even where "Beach" fits.
    const bool cut = shown != text || TileTexts::IsCut(geometry_.descriptionLine, shown,
                                                       link ? link_font_ : widget_.font());
    return cut ? text : QString();
  }
  return {};
}

void TilePainter::PaintPicture(QPainter& painter, const QRect& picture,
                               selection::PaneItem& item) const {
  if (const auto& preview = item.GetPreview()) {
    DrawPreview(painter, picture, *preview);
    return;
  }
  const qreal ratio = widget_.devicePixelRatio();
  const QPixmap icon = item.GetIconFile().empty()
                           ? TileIcons::Fallback(shell::kLargeIconSize, ratio)
                           : TileIcons::FromFile(item.GetIconFile(), shell::kLargeIconSize, ratio);
  // deviceIndependentSize is in logical pixels, so a pixmap made at a higher ratio is centred at
  // its shown size.
  painter.drawPixmap(CentredIn(picture, icon.deviceIndependentSize()), icon);
}

void TilePainter::PaintFocus(QPainter& painter, const QRect& ring) const {
  // As the system's focus rectangle: dotted, one screen pixel thin at any device pixel ratio,
  // in black or white, whichever stands out on the pane. (A style's own focus frame may be a
  // faint tint of the highlight, which vanishes on a coloured pane.)
  painter.save();
  QPen pen(ReadableOn(Qt::black, settings_.paneBackground), 0, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline covers one pixel past the rectangle's right and bottom; shrinking keeps it
  // inside the ring, so a ring of 0 to 109 draws from 0 to 109.
  painter.drawRect(ring.adjusted(0, 0, -1, -1));
  painter.restore();
}

void TilePainter::PaintCheckBox(QPainter& painter, const QRect& box, bool checked) const {
  QStyleOptionButton option;
  // initFrom takes the widget's palette, direction and font metrics; the state set next replaces
  // its state, so the indicator always draws enabled.
  option.initFrom(&widget_);
  option.rect = box;
  option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  // Without several files allowed a tick would promise more than one; the radio says one.
  widget_.style()->drawPrimitive(settings_.allowMultipleSelection ? QStyle::PE_IndicatorCheckBox
                                                                  : QStyle::PE_IndicatorRadioButton,
                                 &option, &painter, &widget_);
}

void TilePainter::PaintMeter(QPainter& painter, const QRect& meter,
                             selection::PaneItem& item) const {
  const auto& original = item.GetPreview()->originalSize;
  painter.fillRect(meter, settings_.meterBorder);
  // For three formats the bars start at offsets 2, 9 and 16 and end at 22 in a meter 24 high,
  // which leaves one pixel of background above the bottom border.
  painter.fillRect(meter.adjusted(1, 1, -1, -1), settings_.meterBackground);
  const std::vector<QColor> colors = MeterColors(original.width, original.height);
  for (std::size_t k = 0; k < colors.size(); ++k) {
    painter.fillRect(meter.x() + kMeterBarLeft,
                     meter.y() + kMeterBarTop + kMeterBarPitch * static_cast<int>(k),
                     kMeterBarWidth, kMeterBarHeight, colors[k]);
  }
}

void TilePainter::PaintDescription(QPainter& painter, const QRect& line,
                                   selection::PaneItem& item) const {
  if (item.GetDescription().empty() && !settings_.descriptionsReadOnly) {
    painter.setPen(settings_.useSystemColors ? widget_.palette().color(QPalette::Link)
                                             : settings_.editDescription);
    texts_.Draw(painter, line, settings_.editDescriptionText, link_font_);
    return;
  }
  // A read-only empty description gets an empty box; the fixed white and black ignore
  // useSystemColors.
  painter.fillRect(line, Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(line.adjusted(0, 0, -1, -1));
  texts_.Draw(painter, line, FirstLine(item.GetDescription()), widget_.font());
}

}  // namespace ui
