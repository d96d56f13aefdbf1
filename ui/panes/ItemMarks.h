#pragma once

#include <QString>

#include "selection/LimitChecker.h"

namespace selection {
class PaneItem;
}  // namespace selection

namespace ui {

struct PaneSettings;

enum class LimitBreak { None, FileTooLarge, FileTooSmall, DimensionsTooLarge, DimensionsTooSmall };

// The first upload limit the item breaks, as far as its loaded details tell: sizes once they
// are loaded, dimensions once the preview is. Drawing never waits for the disk. A view
// view passes the limits of its settings.
LimitBreak BrokenLimit(selection::LimitChecker& checker,
                       const selection::LimitChecker::Limits& limits, selection::PaneItem& item);
// The text a tile shows for a broken limit; empty for none.
QString LimitBreakText(const PaneSettings& settings, LimitBreak broken);
// Rotation needs a file whose preview has loaded from an image the library reads, within
// the limits, with rotation allowed.
bool CanRotate(const PaneSettings& settings, LimitBreak broken, selection::PaneItem& item);

}  // namespace ui
