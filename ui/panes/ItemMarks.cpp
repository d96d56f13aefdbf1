/*
 * Works out which upload limit a pane item breaks, the text a tile shows for that break, and
 * whether the item may be rotated. CanRotate takes BrokenLimit's result, so an item over a limit
 * offers no rotation.
 */
#include "ui/panes/ItemMarks.h"

#include "selection/LimitChecker.h"
#include "selection/PaneItem.h"
#include "ui/PaneSettings.h"

namespace ui {

using selection::DetailState;

LimitBreak BrokenLimit(selection::LimitChecker& checker,
                       const selection::LimitChecker::Limits& limits, selection::PaneItem& item) {
  // Folders never break a limit.
  if (item.IsFolder()) return LimitBreak::None;
  upload::FileRecord& file = item.Record();
  // The order of the checks fixes which break wins. A file that is both too large and too big in
  // dimensions reports FileTooLarge. Until a detail's state is Done, its checks are skipped, so
  // the item reports None.
  if (item.GetDetailState(selection::kFileFacts) == DetailState::Done) {
    if (checker.IsTooLarge(file, limits)) return LimitBreak::FileTooLarge;
    if (checker.IsTooSmall(file, limits)) return LimitBreak::FileTooSmall;
  }
  if (item.GetDetailState(selection::kPreview) == DetailState::Done) {
    if (checker.DimensionsTooLarge(file, limits)) return LimitBreak::DimensionsTooLarge;
    if (checker.DimensionsTooSmall(file, limits)) return LimitBreak::DimensionsTooSmall;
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

bool CanRotate(const PaneSettings& settings, LimitBreak broken, selection::PaneItem& item) {
  // The preview is tested for null before its fileFormat is read. A fileFormat of 0 refuses
  // rotation.
  if (!settings.enableRotate || item.IsFolder() || !item.GetPreview()) return false;
  return item.GetPreview()->fileFormat != 0 && broken == LimitBreak::None;
}

}  // namespace ui
