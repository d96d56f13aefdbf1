#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "control/QualityMeterFormats.h"

namespace selection {
class SelectionHost;
}

namespace ui {

// The control's settings a pane draws and behaves by, read by name at the moment of use:
// a view takes a fresh copy for every paint and every command.
struct PaneSettings {
  static PaneSettings Read(selection::SelectionHost& host);

  int previewSize = 96;
  int horizontalSpacing = 15;
  int verticalSpacing = 15;
  int maxDescriptionLength = 500;
  bool showFileNames = true;
  bool showDescriptions = false;
  bool descriptionsReadOnly = false;
  bool enableRotate = true;
  bool useSystemColors = false;
  bool allowMultipleSelection = true;
  bool enableFileViewer = false;
  bool showContextMenu = true;
  bool showPasteButton = false;
  std::vector<Sendora::QualityMeterFormat> meterFormats;

  QColor paneBackground;
  QColor activeFrame;
  QColor inactiveFrame;
  QColor activeSelection;
  QColor inactiveSelection;
  QColor nameActiveSelected;
  QColor nameActiveUnselected;
  QColor nameInactiveSelected;
  QColor nameInactiveUnselected;
  QColor incorrectActiveSelected;
  QColor incorrectActiveUnselected;
  QColor incorrectInactiveSelected;
  QColor incorrectInactiveUnselected;
  QColor editDescription;
  QColor meterBackground;
  QColor meterBorder;
  QColor meterHigh;
  QColor meterAcceptable;
  QColor meterLow;

  QString fileIsTooLarge;
  QString fileIsTooSmall;
  QString dimensionsTooLarge;
  QString dimensionsTooSmall;
  QString editDescriptionText;
  QString kilobytes;
  QString loadingFiles;
  QString dropFilesHere;
};

// A colour of the control (0x00BBGGRR) as Qt's.
QColor ToQColor(std::uint32_t color);

}  // namespace ui
