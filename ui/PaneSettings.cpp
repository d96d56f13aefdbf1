/*
 * Turns the control's property record into a PaneSettings snapshot and keeps a current one for the
 * file panes. Five tables pair each property id with a pointer to the field it fills. From walks
 * every table to fill the fields, and Reads asks whether a written id appears in any table, so the
 * two cannot disagree about which properties matter. PaneStyle builds a snapshot when constructed
 * and registers as a property observer. On each write that Reads accepts, it builds a fresh
 * snapshot and hands the shared pointer to every listener; it unregisters in its destructor.
 */
#include "ui/PaneSettings.h"

#include <algorithm>

#include "ui/ColorConversion.h"

namespace ui {
namespace {

using P = Sendora::PropertyId;
using Limits = selection::LimitChecker::Limits;

// Each setting once: the property it comes from and the field it fills.
template <class Owner, class T>
struct Field {
  P id;
  // A pointer to member: From applies it to an Owner object with .* so that one loop per table
  // fills every field that table lists.
  T Owner::*member;
};

constexpr Field<PaneSettings, int> kIntegers[] = {
    {P::PreviewThumbnailSize, &PaneSettings::previewSize},
    {P::ThumbnailHorizontalSpacing, &PaneSettings::horizontalSpacing},
    {P::ThumbnailVerticalSpacing, &PaneSettings::verticalSpacing},
    {P::MaxDescriptionTextLength, &PaneSettings::maxDescriptionLength},
};

// These rows point into Limits rather than into PaneSettings, so From applies them to the nested
// s.limits member.
constexpr Field<Limits, std::int32_t> kLimits[] = {
    {P::MaxFileCount, &Limits::maxFileCount},   {P::MinFileSize, &Limits::minFileSize},
    {P::MaxFileSize, &Limits::maxFileSize},     {P::MaxTotalFileSize, &Limits::maxTotalFileSize},
    {P::MaxImageWidth, &Limits::maxImageWidth}, {P::MaxImageHeight, &Limits::maxImageHeight},
    {P::MinImageWidth, &Limits::minImageWidth}, {P::MinImageHeight, &Limits::minImageHeight},
};

constexpr Field<PaneSettings, bool> kFlags[] = {
    {P::ShowFileNames, &PaneSettings::showFileNames},
    {P::ShowDescriptions, &PaneSettings::showDescriptions},
    {P::DescriptionsReadOnly, &PaneSettings::descriptionsReadOnly},
    {P::EnableRotate, &PaneSettings::enableRotate},
    {P::UseSystemColors, &PaneSettings::useSystemColors},
    {P::AllowMultipleSelection, &PaneSettings::allowMultipleSelection},
    {P::EnableFileViewer, &PaneSettings::enableFileViewer},
    {P::ShowContextMenu, &PaneSettings::showContextMenu},
    {P::ShowPasteButton, &PaneSettings::showPasteButton},
};

// The record holds Sendora colour values; From converts each through ToQColor before storing it.
constexpr Field<PaneSettings, QColor> kColors[] = {
    {P::PaneBackgroundColor, &PaneSettings::paneBackground},
    {P::PreviewThumbnailActiveColor, &PaneSettings::activeFrame},
    {P::PreviewThumbnailInactiveColor, &PaneSettings::inactiveFrame},
    {P::PreviewThumbnailActiveSelectionColor, &PaneSettings::activeSelection},
    {P::PreviewThumbnailInactiveSelectionColor, &PaneSettings::inactiveSelection},
    {P::DisplayNameActiveSelectedTextColor, &PaneSettings::nameActiveSelected},
    {P::DisplayNameActiveUnselectedTextColor, &PaneSettings::nameActiveUnselected},
    {P::DisplayNameInactiveSelectedTextColor, &PaneSettings::nameInactiveSelected},
    {P::DisplayNameInactiveUnselectedTextColor, &PaneSettings::nameInactiveUnselected},
    {P::IncorrectFileActiveSelectedTextColor, &PaneSettings::incorrectActiveSelected},
    {P::IncorrectFileActiveUnselectedTextColor, &PaneSettings::incorrectActiveUnselected},
    {P::IncorrectFileInactiveSelectedTextColor, &PaneSettings::incorrectInactiveSelected},
    {P::IncorrectFileInactiveUnselectedTextColor, &PaneSettings::incorrectInactiveUnselected},
    {P::EditDescriptionTextColor, &PaneSettings::editDescription},
    {P::QualityMeterBackgroundColor, &PaneSettings::meterBackground},
    {P::QualityMeterBorderColor, &PaneSettings::meterBorder},
    {P::QualityMeterHighQualityColor, &PaneSettings::meterHigh},
    {P::QualityMeterAcceptableQualityColor, &PaneSettings::meterAcceptable},
    {P::QualityMeterLowQualityColor, &PaneSettings::meterLow},
};

// The record holds these texts as UTF-16 strings, which From converts with
// QString::fromStdU16String.
constexpr Field<PaneSettings, QString> kTexts[] = {
    {P::FileIsTooLargeText, &PaneSettings::fileIsTooLarge},
    {P::FileIsTooSmallText, &PaneSettings::fileIsTooSmall},
    {P::DimensionsAreTooLargeText, &PaneSettings::dimensionsTooLarge},
    {P::DimensionsAreTooSmallText, &PaneSettings::dimensionsTooSmall},
    {P::EditDescriptionText, &PaneSettings::editDescriptionText},
    {P::ListKilobytesText, &PaneSettings::kilobytes},
    {P::LoadingFilesText, &PaneSettings::loadingFiles},
    {P::DropFilesHereText, &PaneSettings::dropFilesHere},
    {P::DescriptionEditorButtonOkText, &PaneSettings::descriptionOk},
    {P::DescriptionEditorButtonCancelText, &PaneSettings::descriptionCancel},
    {P::ListColumnFileNameText, &PaneSettings::columnName},
    {P::ListColumnFileSizeText, &PaneSettings::columnSize},
    {P::ListColumnFileTypeText, &PaneSettings::columnType},
    {P::ListColumnLastModifiedText, &PaneSettings::columnModified},
    {P::MenuThumbnailsText, &PaneSettings::menuThumbnails},
    {P::MenuDetailsText, &PaneSettings::menuDetails},
    {P::MenuListText, &PaneSettings::menuList},
    {P::MenuIconsText, &PaneSettings::menuIcons},
    {P::MenuSelectAllText, &PaneSettings::menuSelectAll},
    {P::MenuDeselectAllText, &PaneSettings::menuDeselectAll},
    {P::MenuInvertSelectionText, &PaneSettings::menuInvertSelection},
    {P::MenuAddToUploadListText, &PaneSettings::menuAddToUploadList},
    {P::MenuAddAllToUploadListText, &PaneSettings::menuAddAllToUploadList},
    {P::MenuRefreshText, &PaneSettings::menuRefresh},
    {P::MenuRemoveFromUploadListText, &PaneSettings::menuRemoveFromUploadList},
    {P::MenuRemoveAllFromUploadListText, &PaneSettings::menuRemoveAllFromUploadList},
    {P::ButtonPasteText, &PaneSettings::menuPaste},
};

// A linear search over one table; the largest table, kTexts, has 27 rows, so a write costs a few
// dozen id comparisons at most.
template <class Table>
bool Lists(const Table& table, P id) {
  return std::any_of(std::begin(table), std::end(table),
                     [id](const auto& field) { return field.id == id; });
}

}  // namespace

// Starts from a default-constructed snapshot and then overwrites every field a table names, plus
// the layout and the meter formats read by name.
PaneSettings PaneSettings::From(const Sendora::PropertyRecord& properties) {
  PaneSettings s;
  // Only Layout is read here; Reads also accepts PaneLayout because it carries the same value.
  s.paneLayout = properties.Enumeration<selection::PaneLayout>(P::Layout);
  // Each row unpacks into its id and member pointer, and s.*member names that row's field in s.
  for (const auto& [id, member] : kIntegers) s.*member = properties.Integer(id);
  for (const auto& [id, member] : kLimits) s.limits.*member = properties.Integer(id);
  for (const auto& [id, member] : kFlags) s.*member = properties.Boolean(id);
  for (const auto& [id, member] : kColors) s.*member = ToQColor(properties.Color(id));
  for (const auto& [id, member] : kTexts)
    s.*member = QString::fromStdU16String(properties.Text(id));
  s.meterFormats = properties.QualityMeterFormats();
  return s;
}

// Layout, PaneLayout and QualityMeterFormats are read outside the tables, so they are tested by
// name; any other id counts only if some table lists it. Example: a write of MaxFileSize matches a
// row of kLimits and returns true, while an id in no table returns false.
bool PaneSettings::Reads(P id) {
  // PaneLayout is another name of Layout's value.
  return id == P::Layout || id == P::PaneLayout || id == P::QualityMeterFormats ||
         Lists(kIntegers, id) || Lists(kLimits, id) || Lists(kFlags, id) || Lists(kColors, id) ||
         Lists(kTexts, id);
}

// The snapshot is built in the initializer list, before the observer is added, so Current is never
// null from construction on.
PaneStyle::PaneStyle(Sendora::PropertyRecord& properties)
    : properties_(properties),
      current_(std::make_shared<const PaneSettings>(PaneSettings::From(properties))) {
  properties_.AddObserver(*this);
}

PaneStyle::~PaneStyle() {
  // Unregistering here keeps the record from calling PropertyWritten on a destroyed style; only a
  // reference to the record is kept, so the record must outlive the style.
  properties_.RemoveObserver(*this);
}

void PaneStyle::PropertyWritten(P id) {
  // A write to a property no field depends on triggers no rebuild and no notification.
  if (!PaneSettings::Reads(id)) return;
  // A new object replaces the old one instead of being changed in place, so a view still holding
  // the previous pointer keeps a whole, unchanging snapshot.
  current_ = std::make_shared<const PaneSettings>(PaneSettings::From(properties_));
  // Every listener receives the same pointer. There is one rebuild and one round of notifications
  // per accepted write, even when the written value equals the old one.
  listeners_.ForEach([this](Listener& listener) { listener.SettingsChanged(current_); });
}

}  // namespace ui
