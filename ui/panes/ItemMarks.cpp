#include "ui/panes/ItemMarks.h"

#include "selection/LimitChecker.h"
#include "selection/PaneItem.h"
#include "ui/panes/PaneSettings.h"

namespace ui {

using selection::DetailState;

LimitBreak BrokenLimit(selection::LimitChecker& limits, selection::PaneItem& item) {
  if (item.IsFolder()) return LimitBreak::None;
  if (item.GetDetailState(selection::kFileFacts) == DetailState::Done) {
    if (limits.IsTooLarge(item)) return LimitBreak::FileTooLarge;
    if (limits.IsTooSmall(item)) return LimitBreak::FileTooSmall;
  }
  if (item.GetDetailState(selection::kPreview) == DetailState::Done) {
    if (limits.DimensionsTooLarge(item)) return LimitBreak::DimensionsTooLarge;
    if (limits.DimensionsTooSmall(item)) return LimitBreak::DimensionsTooSmall;
  }
  return LimitBreak::None;
}

QString LimitBreakText(const PaneSettings& settings, LimitBreak broken) {
  switch (broken) {
    case LimitBreak::FileTooLarge:
      return settings.fileIsTooLarge;
    case LimitBreak::FileTooSmall:
      return settings.fileIsTooSmall;
    case LimitBreak::DimensionsTooLarge:
      return settings.dimensionsTooLarge;
    case LimitBreak::DimensionsTooSmall:
      return settings.dimensionsTooSmall;
    case LimitBreak::None:
      break;
  }
  return {};
}

bool CanRotate(const PaneSettings& settings, selection::LimitChecker& limits,
               selection::PaneItem& item) {
  if (!settings.enableRotate || item.IsFolder() || !item.GetPreview()) return false;
  if (item.GetPreview()->fileFormat == 0) return false;
  return BrokenLimit(limits, item) == LimitBreak::None;
}

}  // namespace ui
