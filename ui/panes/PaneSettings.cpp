/*
 * Reads every pane setting from the host's named properties in one pass. Integer properties become
 * sizes and flags, text properties become Qt strings, and colour texts become QColors. Nothing is
 * cached between calls: each Read asks the host again, so every snapshot reflects what the host
 * holds at that moment.
 */
#include "ui/panes/PaneSettings.h"

#include "control/ColorParsing.h"
#include "selection/SelectionHost.h"

namespace ui {
namespace {

// The host's UTF-16 text is copied with its explicit length.
QString Text(selection::SelectionHost& host, std::u16string_view name) {
  const std::u16string text = host.GetTextProperty(name);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QColor Color(selection::SelectionHost& host, std::u16string_view name) {
  // The property's text is parsed by ParseColor with "Black" also passed in, and the packed
  // 0x00BBGGRR result is turned into a QColor.
  return ToQColor(Sendora::ParseColor(host.GetTextProperty(name), u"Black"));
}

bool Flag(selection::SelectionHost& host, std::u16string_view name) {
  // Any non-zero integer counts as on, and only 0 counts as off.
  return host.GetIntegerProperty(name) != 0;
}

}  // namespace

QColor ToQColor(std::uint32_t color) {
  // Red is the lowest byte and blue the third: 0x00336699 gives red 0x99, green 0x66 and blue
  // 0x33. The top byte is ignored.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

PaneSettings PaneSettings::Read(selection::SelectionHost& host) {
  // The struct starts from its defaults, but every field is assigned below, so the host's values
  // always replace them.
  PaneSettings s;
  // The integers are taken as the host reports them, with no range check here.
  s.previewSize = host.GetIntegerProperty(u"PreviewThumbnailSize");
  s.horizontalSpacing = host.GetIntegerProperty(u"ThumbnailHorizontalSpacing");
  s.verticalSpacing = host.GetIntegerProperty(u"ThumbnailVerticalSpacing");
  s.maxDescriptionLength = host.GetIntegerProperty(u"MaxDescriptionTextLength");
  s.showFileNames = Flag(host, u"ShowFileNames");
  s.showDescriptions = Flag(host, u"ShowDescriptions");
  s.descriptionsReadOnly = Flag(host, u"DescriptionsReadOnly");
  s.enableRotate = Flag(host, u"EnableRotate");
  s.useSystemColors = Flag(host, u"UseSystemColors");
  s.allowMultipleSelection = Flag(host, u"AllowMultipleSelection");
  s.enableFileViewer = Flag(host, u"EnableFileViewer");
  s.showContextMenu = Flag(host, u"ShowContextMenu");
  s.showPasteButton = Flag(host, u"ShowPasteButton");
  // Only the parsed list of formats is kept. Its length feeds the tile geometry in
  // ThumbnailGrid::SetSettings.
  s.meterFormats =
      Sendora::ParseQualityMeterFormats(host.GetTextProperty(u"QualityMeterFormats")).formats;

  s.paneBackground = Color(host, u"PaneBackgroundColor");
  s.activeFrame = Color(host, u"PreviewThumbnailActiveColor");
  s.inactiveFrame = Color(host, u"PreviewThumbnailInactiveColor");
  s.activeSelection = Color(host, u"PreviewThumbnailActiveSelectionColor");
  s.inactiveSelection = Color(host, u"PreviewThumbnailInactiveSelectionColor");
  s.nameActiveSelected = Color(host, u"DisplayNameActiveSelectedTextColor");
  s.nameActiveUnselected = Color(host, u"DisplayNameActiveUnselectedTextColor");
  s.nameInactiveSelected = Color(host, u"DisplayNameInactiveSelectedTextColor");
  s.nameInactiveUnselected = Color(host, u"DisplayNameInactiveUnselectedTextColor");
  s.incorrectActiveSelected = Color(host, u"IncorrectFileActiveSelectedTextColor");
  s.incorrectActiveUnselected = Color(host, u"IncorrectFileActiveUnselectedTextColor");
  s.incorrectInactiveSelected = Color(host, u"IncorrectFileInactiveSelectedTextColor");
  s.incorrectInactiveUnselected = Color(host, u"IncorrectFileInactiveUnselectedTextColor");
  s.editDescription = Color(host, u"EditDescriptionTextColor");
  s.meterBackground = Color(host, u"QualityMeterBackgroundColor");
  s.meterBorder = Color(host, u"QualityMeterBorderColor");
  s.meterHigh = Color(host, u"QualityMeterHighQualityColor");
  s.meterAcceptable = Color(host, u"QualityMeterAcceptableQualityColor");
  s.meterLow = Color(host, u"QualityMeterLowQualityColor");

  s.fileIsTooLarge = Text(host, u"FileIsTooLargeText");
  s.fileIsTooSmall = Text(host, u"FileIsTooSmallText");
  s.dimensionsTooLarge = Text(host, u"DimensionsAreTooLargeText");
  s.dimensionsTooSmall = Text(host, u"DimensionsAreTooSmallText");
  s.editDescriptionText = Text(host, u"EditDescriptionText");
  s.kilobytes = Text(host, u"ListKilobytesText");
  s.loadingFiles = Text(host, u"LoadingFilesText");
  s.dropFilesHere = Text(host, u"DropFilesHereText");
  return s;
}

}  // namespace ui
