#include "control/PropertyTable.h"

#include <algorithm>
#include <map>
#include <vector>

#include "control/TextCase.h"

namespace Sendora {
namespace {

using P = PropertyId;
using E = SideEffect;

enum class NullColor { Black, Initial };
enum class NullText { Empty, Default };

PropertyInfo Row(std::u16string_view name, P id, PropertyKind kind, E effect) {
  PropertyInfo info;
  info.name = name;
  info.id = id;
  info.kind = kind;
  info.effect = effect;
  return info;
}

PropertyInfo Color(std::u16string_view name, P id, std::u16string_view initial, NullColor null,
                   E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Color, effect);
  info.initialText = initial;
  info.nullColorIsInitial = null == NullColor::Initial;
  return info;
}

PropertyInfo Enumeration(std::u16string_view name, P id, const EnumerationDescriptor& (*words)(),
                         std::int32_t initial, std::int32_t null, E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Enumeration, effect);
  info.words = words;
  info.initial = initial;
  info.nullValue = null;
  return info;
}

PropertyInfo Boolean(std::u16string_view name, P id, bool initial, E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Boolean, effect);
  info.initial = initial ? 1 : 0;
  return info;
}

PropertyInfo Hidden(PropertyInfo info) {
  info.hidden = true;
  return info;
}

// Clamped into [minimum, maximum].
PropertyInfo Clamped(std::u16string_view name, P id, std::int32_t initial, std::int32_t minimum,
                     std::int32_t maximum, E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Integer, effect);
  info.initial = initial;
  info.rule = {minimum, maximum, minimum, maximum};
  return info;
}

// Values outside [minimum, maximum] store `below` or `above`.
PropertyInfo Bounded(std::u16string_view name, P id, std::int32_t initial, IntegerRule rule,
                     E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Integer, effect);
  info.initial = initial;
  info.rule = rule;
  return info;
}

// A text with its accepted lengths; other lengths store `fallback`, null stores `null`.
PropertyInfo Text(std::u16string_view name, P id, std::u16string_view initial,
                  std::int32_t minLength, std::int32_t maxLength, std::u16string_view fallback,
                  std::u16string_view null, E effect = E::None) {
  PropertyInfo info = Row(name, id, PropertyKind::Text, effect);
  info.initialText = initial;
  info.minLength = minLength;
  info.maxLength = maxLength;
  info.fallbackText = fallback;
  info.nullText = null;
  return info;
}

// A text shown to the visitor: other lengths restore the default.
PropertyInfo Caption(std::u16string_view name, P id, std::u16string_view initial,
                     std::int32_t minLength, std::int32_t maxLength, NullText null,
                     E effect = E::None) {
  return Text(name, id, initial, minLength, maxLength, initial,
              null == NullText::Default ? initial : u"", effect);
}

PropertyInfo Button(std::u16string_view name, P id, std::u16string_view initial, NullText null) {
  return Caption(name, id, initial, 0, 99, null, E::ButtonCaption);
}

PropertyInfo ReadOnly(std::u16string_view name, P id, PropertyKind kind,
                      std::u16string_view text = {}) {
  PropertyInfo info = Row(name, id, kind, E::None);
  info.initialText = text;
  return info;
}

constexpr NullColor kBlack = NullColor::Black;
constexpr NullColor kInitial = NullColor::Initial;
constexpr NullText kEmpty = NullText::Empty;
constexpr NullText kDefault = NullText::Default;

constexpr char16_t kSwitchFolderWarning[] =
    u"You are about to switch to another folder. This will discard selection from selected "
    u"files.\n\nTo proceed and lose selection click OK.\nTo keep the selection and stay in the "
    u"current folder, click Cancel.";

std::vector<PropertyInfo> BuildTable() {
  std::vector<PropertyInfo> rows = {
      Color(u"BackgroundColor", P::BackgroundColor, u"#c3daf9", kBlack, E::Chrome),
      Color(u"PaneBackgroundColor", P::PaneBackgroundColor, u"White", kBlack, E::PaneBackground),
      Color(u"PreviewThumbnailActiveColor", P::PreviewThumbnailActiveColor, u"Red", kBlack,
            E::Repaint),
      Color(u"PreviewThumbnailInactiveColor", P::PreviewThumbnailInactiveColor, u"#eeeeee", kBlack,
            E::Repaint),
      Color(u"QualityMeterBackgroundColor", P::QualityMeterBackgroundColor, u"White", kBlack),
      Color(u"QualityMeterBorderColor", P::QualityMeterBorderColor, u"#154575", kBlack),
      Color(u"QualityMeterHighQualityColor", P::QualityMeterHighQualityColor, u"#5bc529", kBlack),
      Color(u"QualityMeterAcceptableQualityColor", P::QualityMeterAcceptableQualityColor,
            u"#ffc600", kBlack),
      Color(u"QualityMeterLowQualityColor", P::QualityMeterLowQualityColor, u"#ececec", kBlack),
      Color(u"EditDescriptionTextColor", P::EditDescriptionTextColor, u"Blue", kBlack),
      Color(u"DisplayNameActiveSelectedTextColor", P::DisplayNameActiveSelectedTextColor, u"White",
            kInitial),
      Color(u"DisplayNameActiveUnselectedTextColor", P::DisplayNameActiveUnselectedTextColor,
            u"Black", kBlack),
      Color(u"DisplayNameInactiveSelectedTextColor", P::DisplayNameInactiveSelectedTextColor,
            u"Black", kBlack),
      Color(u"DisplayNameInactiveUnselectedTextColor", P::DisplayNameInactiveUnselectedTextColor,
            u"Black", kBlack),
      Color(u"IncorrectFileActiveSelectedTextColor", P::IncorrectFileActiveSelectedTextColor,
            u"White", kInitial),
      Color(u"IncorrectFileActiveUnselectedTextColor", P::IncorrectFileActiveUnselectedTextColor,
            u"Red", kInitial),
      Color(u"IncorrectFileInactiveSelectedTextColor", P::IncorrectFileInactiveSelectedTextColor,
            u"White", kInitial),
      Color(u"IncorrectFileInactiveUnselectedTextColor",
            P::IncorrectFileInactiveUnselectedTextColor, u"Red", kInitial),
      Color(u"PreviewThumbnailActiveSelectionColor", P::PreviewThumbnailActiveSelectionColor,
            u"#316ac5", kInitial),
      Color(u"PreviewThumbnailInactiveSelectionColor", P::PreviewThumbnailInactiveSelectionColor,
            u"#d4d0c8", kInitial),
      Clamped(u"PreviewThumbnailSize", P::PreviewThumbnailSize, 96, 50, 400,
              E::PreviewThumbnailSize),
      Enumeration(u"Layout", P::Layout, PaneLayoutWords, 2, 2, E::Layout),
      Enumeration(u"FolderView", P::FolderView, ListViewWords, 0, 0, E::ListView),
      Enumeration(u"UploadView", P::UploadView, ListViewWords, 0, 0, E::ListView),
      Bounded(u"Padding", P::Padding, 5, {0, 500, 0, 5}, E::Padding),
      Text(u"ButtonFontName", P::ButtonFontName, u"", 1, 99, u"", u"", E::ButtonFont),
      Bounded(u"ButtonFontSize", P::ButtonFontSize, 0, {4, 36, 0, 0}, E::ButtonFont),
      Boolean(u"EnableRotate", P::EnableRotate, true),
      Boolean(u"ShowButtons", P::ShowButtons, true, E::Buttons),
      Boolean(u"ShowUploadListButtons", P::ShowUploadListButtons, false, E::Buttons),
      Boolean(u"ShowPasteButton", P::ShowPasteButton, false, E::Buttons),
      Boolean(u"ShowContextMenu", P::ShowContextMenu, true),
      Boolean(u"ShowDebugWindow", P::ShowDebugWindow, false),
      Boolean(u"ShowDeleteButton", P::ShowDeleteButton, false, E::DeleteButton),
      Boolean(u"ShowDescriptions", P::ShowDescriptions, true),
      Boolean(u"DescriptionsReadOnly", P::DescriptionsReadOnly, false),
      Boolean(u"ShowFileNames", P::ShowFileNames, true),
      Boolean(u"ShowStatusPane", P::ShowStatusPane, false, E::StatusPane),
      Boolean(u"ShowUploadCompleteMessage", P::ShowUploadCompleteMessage, true),
      Boolean(u"SilentMode", P::SilentMode, false),
      Boolean(u"CheckFilesBySelectAllButton", P::CheckFilesBySelectAllButton, false),
      Boolean(u"AllowMultipleSelection", P::AllowMultipleSelection, true),
      Boolean(u"EnableFileViewer", P::EnableFileViewer, true),
      Clamped(u"AutoRecoverTimeOut", P::AutoRecoverTimeOut, 5000, 0, 3600000),
      Clamped(u"AutoRecoverMaxTriesCount", P::AutoRecoverMaxTriesCount, 1, 1, 1000),
      Clamped(u"ProgressDialogWidth", P::ProgressDialogWidth, 350, 150, 2000),
      Bounded(u"FilesPerOnePackageCount", P::FilesPerOnePackageCount, -1, {1, 20000, -1, 20000}),
      Bounded(u"CodePage", P::CodePage, 65001, {0, INT32_MAX, 65001, INT32_MAX}),
      Text(u"Action", P::Action, u".", 1, 2047, u".", u".", E::UploadUrls),
      Text(u"RedirectUrl", P::RedirectUrl, u"", 1, 2047, u"", u""),
      ReadOnly(u"Version", P::Version, PropertyKind::ReadOnlyText, u"3, 5, 204, 0"),
      Hidden(Text(u"HashAlgorithm", P::HashAlgorithm, u"", 1, 259, u"", u"", E::HashList)),
      Text(u"DeniedFileMask", P::DeniedFileMask, u"", 1, 3999, u"", u"", E::MaskLists),
      Text(u"FileMask", P::FileMask, u"*.*", 1, 3999, u"*.*", u"*.*", E::MaskLists),
      Clamped(u"MaxFileCount", P::MaxFileCount, 0, 0, 1000000),
      Bounded(u"MaxFileSize", P::MaxFileSize, 0, {0, INT32_MAX, 0, INT32_MAX}),
      Bounded(u"MaxTotalFileSize", P::MaxTotalFileSize, 0, {0, INT32_MAX, 0, INT32_MAX}),
      Clamped(u"MaxImageWidth", P::MaxImageWidth, 0, 0, 100000),
      Clamped(u"MaxImageHeight", P::MaxImageHeight, 0, 0, 100000),
      Clamped(u"MinImageWidth", P::MinImageWidth, 0, 0, 100000),
      Clamped(u"MinImageHeight", P::MinImageHeight, 0, 0, 100000),
      Text(u"ExtractExif", P::ExtractExif, u"", 1, 4095, u"", u"", E::ExifList),
      Boolean(u"UseSystemColors", P::UseSystemColors, true),
      Bounded(u"MinFileSize", P::MinFileSize, 0, {0, INT32_MAX, 0, INT32_MAX}),
      Enumeration(u"SignatureFilter", P::SignatureFilter, SignatureFilterWords, 0, 0),
      ReadOnly(u"UploadFileCount", P::UploadFileCount, PropertyKind::ReadOnlyInteger),
      ReadOnly(u"TotalFileSize", P::TotalFileSize, PropertyKind::ReadOnlyInteger),
      Enumeration(u"UploadMode", P::UploadMode, UploadModeWords, 1, 1, E::UploadMode),
      Bounded(u"TimeOut", P::TimeOut, 0, {0, 1000000, 0, 0}),
      Text(u"AdditionalFormName", P::AdditionalFormName, u"", 1, 99, u"", u""),
      Text(u"AdditionalFolderNavigator", P::AdditionalFolderNavigator, u"Sendora", 1, 99,
           u"Sendora", u""),
      Boolean(u"UncheckUploadedFiles", P::UncheckUploadedFiles, true),
      Boolean(u"UploadSourceFile", P::UploadSourceFile, true),
      Enumeration(u"UploadThumbnail1FitMode", P::UploadThumbnail1FitMode, FitModeWords, 1, 1),
      Enumeration(u"UploadThumbnail2FitMode", P::UploadThumbnail2FitMode, FitModeWords, 0, 0),
      Enumeration(u"UploadThumbnail3FitMode", P::UploadThumbnail3FitMode, FitModeWords, 0, 0),
      Bounded(u"UploadThumbnail1Width", P::UploadThumbnail1Width, 96, {10, 100000, 10, 96}),
      Bounded(u"UploadThumbnail2Width", P::UploadThumbnail2Width, 640, {10, 100000, 10, 640}),
      Bounded(u"UploadThumbnail3Width", P::UploadThumbnail3Width, 640, {10, 100000, 10, 640}),
      Bounded(u"UploadThumbnail1Height", P::UploadThumbnail1Height, 96, {10, 100000, 10, 96}),
      Bounded(u"UploadThumbnail2Height", P::UploadThumbnail2Height, 480, {10, 100000, 10, 480}),
      Bounded(u"UploadThumbnail3Height", P::UploadThumbnail3Height, 480, {10, 100000, 10, 480}),
      Clamped(u"UploadThumbnail1JpegQuality", P::UploadThumbnail1JpegQuality, 70, 0, 100),
      Clamped(u"UploadThumbnail2JpegQuality", P::UploadThumbnail2JpegQuality, 70, 0, 100),
      Clamped(u"UploadThumbnail3JpegQuality", P::UploadThumbnail3JpegQuality, 70, 0, 100),
      Hidden(Boolean(u"UploadThumbnail1CopyExif", P::UploadThumbnail1CopyExif, false)),
      Hidden(Boolean(u"UploadThumbnail2CopyExif", P::UploadThumbnail2CopyExif, false)),
      Hidden(Boolean(u"UploadThumbnail3CopyExif", P::UploadThumbnail3CopyExif, false)),
      Boolean(u"RememberLastVisitedFolder", P::RememberLastVisitedFolder, true),
      Boolean(u"ShowSubfolders", P::ShowSubfolders, false),
      Boolean(u"RememberUploadFiles", P::RememberUploadFiles, false),
      Color(u"PreviewThumbnailActiveDropHighlightedColor",
            P::PreviewThumbnailActiveDropHighlightedColor, u"#316ac5", kInitial),
      Color(u"PreviewThumbnailInactiveDropHighlightedColor",
            P::PreviewThumbnailInactiveDropHighlightedColor, u"#d4d0c8", kInitial),

      Button(u"ButtonDeleteFilesText", P::ButtonDeleteFilesText, u"Delete Files", kEmpty),
      Button(u"ButtonDeselectAllText", P::ButtonDeselectAllText, u"Deselect All", kEmpty),
      Button(u"ButtonSelectAllText", P::ButtonSelectAllText, u"Select All", kEmpty),
      Button(u"ButtonSendText", P::ButtonSendText, u"Send", kEmpty),
      Button(u"ButtonStopText", P::ButtonStopText, u"Stop", kEmpty),
      Button(u"ButtonAddFilesText", P::ButtonAddFilesText, u"Add Files...", kDefault),
      Button(u"ButtonAddFoldersText", P::ButtonAddFoldersText, u"Add Folders...", kDefault),
      Hidden(Button(u"ButtonPasteText", P::ButtonPasteText, u"Paste", kDefault)),
      Button(u"ButtonAddToUploadListText", P::ButtonAddToUploadListText, u"Add", kDefault),
      Button(u"ButtonAddAllToUploadListText", P::ButtonAddAllToUploadListText, u"Add All",
             kDefault),
      Button(u"ButtonRemoveFromUploadListText", P::ButtonRemoveFromUploadListText, u"Remove",
             kDefault),
      Button(u"ButtonRemoveAllFromUploadListText", P::ButtonRemoveAllFromUploadListText,
             u"Remove All", kDefault),
      Hidden(Caption(u"PasteFileTemplate", P::PasteFileTemplate, u"Paste_[Date]_[Time]", 1, 259,
                     kEmpty)),
      Caption(u"ProgressDialogSentText", P::ProgressDialogSentText, u"Sent: [Current] of [Total]",
              1, 259, kEmpty),
      Caption(u"ProgressDialogCancelButtonText", P::ProgressDialogCancelButtonText, u"Cancel", 1,
              99, kEmpty),
      Caption(u"ProgressDialogCloseButtonText", P::ProgressDialogCloseButtonText, u"Close", 1, 99,
              kEmpty),
      Caption(u"ProgressDialogCloseWhenUploadCompletesText",
              P::ProgressDialogCloseWhenUploadCompletesText,
              u"Close this dialog box when upload completes", 0, 259, kEmpty),
      Caption(u"ProgressDialogEstimatedTimeText", P::ProgressDialogEstimatedTimeText,
              u"Estimated time: [Current] of [Total]", 1, 259, kEmpty),
      Caption(u"ProgressDialogPreparingDataText", P::ProgressDialogPreparingDataText,
              u"Preparing data...", 1, 259, kEmpty),
      Caption(u"ProgressDialogTitleText", P::ProgressDialogTitleText, u"Upload Files", 1, 259,
              kEmpty),
      Caption(u"ProgressDialogWaitingForResponseFromServerText",
              P::ProgressDialogWaitingForResponseFromServerText,
              u"Waiting for response from server...", 1, 259, kEmpty),
      Caption(u"ProgressDialogWaitingForRetryText", P::ProgressDialogWaitingForRetryText,
              u"Waiting for retry...", 1, 259, kEmpty),
      Caption(u"MessageBoxTitleText", P::MessageBoxTitleText, u"Sendora", 1, 259, kEmpty),
      Caption(u"MessageCannotConnectToInternetText", P::MessageCannotConnectToInternetText,
              u"The attempt to connect to the Internet has failed.", 0, 511, kEmpty),
      Caption(u"MessageMaxFileCountExceededText", P::MessageMaxFileCountExceededText,
              u"The file [Name] cannot be selected. Amount of files exceeds the limit ([Limit] "
              u"files).",
              0, 511, kEmpty),
      Caption(u"MessageMaxFileSizeExceededText", P::MessageMaxFileSizeExceededText,
              u"The file [Name] cannot be selected. This file size exceeds the limit ([Limit] kb).",
              0, 511, kEmpty),
      Caption(u"MessageMinFileSizeExceededText", P::MessageMinFileSizeExceededText,
              u"The file [Name] cannot be selected. This file size exceeds the limit ([Limit] kb).",
              0, 511, kEmpty),
      Caption(u"MessageMaxTotalFileSizeExceededText", P::MessageMaxTotalFileSizeExceededText,
              u"The file [Name] cannot be selected. Total upload data size exceeds the limit "
              u"([Limit] kb).",
              0, 511, kEmpty),
      Caption(u"MessageDimensionsAreTooLargeText", P::MessageDimensionsAreTooLargeText,
              u"The image [Name] cannot be selected. This image dimensions "
              u"([OriginalImageWidth]x[OriginalImageHeight]) are too large. The image should be "
              u"smaller than [MaxImageWidth]x[MaxImageHeight].",
              0, 511, kEmpty),
      Caption(u"MessageDimensionsAreTooSmallText", P::MessageDimensionsAreTooSmallText,
              u"The image [Name] cannot be selected. This image dimensions "
              u"([OriginalImageWidth]x[OriginalImageHeight]) are too small. The image should be "
              u"larger than [MinImageWidth]x[MinImageHeight].",
              0, 511, kEmpty),
      Hidden(Caption(u"MessageNoFilesToSendText", P::MessageNoFilesToSendText, u"No files to send.",
                     0, 511, kEmpty)),
      Caption(u"MessageNoInternetSessionWasEstablishedText",
              P::MessageNoInternetSessionWasEstablishedText,
              u"No Internet session was established.", 0, 511, kEmpty),
      Caption(u"MessageNoResponseFromServerText", P::MessageNoResponseFromServerText,
              u"No response from server.", 0, 511, kEmpty),
      Caption(u"MessageServerNotFoundText", P::MessageServerNotFoundText,
              u"The server or proxy [Name] not found.", 0, 511, kEmpty),
      Caption(u"MessageUploadCancelledText", P::MessageUploadCancelledText, u"Upload is cancelled.",
              0, 511, kEmpty),
      Caption(u"MessageUploadCompleteText", P::MessageUploadCompleteText, u"Upload complete.", 0,
              511, kEmpty),
      Caption(u"MessageUploadFailedText", P::MessageUploadFailedText,
              u"Upload failed (the connection was interrupted).", 0, 511, kEmpty),
      Caption(u"MessageUnexpectedErrorText", P::MessageUnexpectedErrorText,
              u"Sendora encountered some problem. If you see this message, contact web master.", 0,
              511, kEmpty),
      Caption(u"MessageSwitchAnotherFolderWarningText", P::MessageSwitchAnotherFolderWarningText,
              kSwitchFolderWarning, 0, 511, kEmpty),
      Caption(u"MessageUserSpecifiedTimeoutHasExpiredText",
              P::MessageUserSpecifiedTimeoutHasExpiredText, u"User-specified timeout has expired.",
              0, 511, kEmpty),
      Caption(u"MessageRedirectText", P::MessageRedirectText,
              u"The server atttempted to redirect you to the URL \"[Name]\".", 0, 511, kEmpty),
      Caption(u"FileIsTooSmallText", P::FileIsTooSmallText, u"File is too small", 1, 99, kEmpty),
      Caption(u"LoadingFilesText", P::LoadingFilesText, u"Loading files...", 1, 399, kEmpty),
      Caption(u"DropFilesHereText", P::DropFilesHereText, u"Drop files here", 1, 399, kEmpty),
      Caption(u"FileIsTooLargeText", P::FileIsTooLargeText, u"File is too large", 1, 99, kEmpty),
      Caption(u"DimensionsAreTooLargeText", P::DimensionsAreTooLargeText, u"Image is too large", 1,
              299, kEmpty),
      Caption(u"DimensionsAreTooSmallText", P::DimensionsAreTooSmallText, u"Image is too small", 1,
              299, kEmpty),
      Caption(u"HoursText", P::HoursText, u"hours", 1, 99, kEmpty),
      Caption(u"KilobytesText", P::KilobytesText, u"kilobytes", 1, 99, kEmpty),
      Caption(u"MegabytesText", P::MegabytesText, u"megabytes", 1, 99, kEmpty),
      Caption(u"MinutesText", P::MinutesText, u"minutes", 1, 99, kEmpty),
      Caption(u"SecondsText", P::SecondsText, u"seconds", 1, 99, kEmpty),
      Caption(u"IncludeSubfoldersText", P::IncludeSubfoldersText, u"Include subfolders", 1, 99,
              kEmpty),
      Caption(u"MenuAddAllToUploadListText", P::MenuAddAllToUploadListText,
              u"Add All to Upload List", 0, 99, kEmpty),
      Caption(u"MenuAddToUploadListText", P::MenuAddToUploadListText, u"Add to Upload List", 0, 99,
              kEmpty),
      Caption(u"MenuDeselectAllText", P::MenuDeselectAllText, u"Deselect All", 0, 99, kEmpty),
      Caption(u"MenuDetailsText", P::MenuDetailsText, u"Details", 0, 99, kEmpty),
      Caption(u"MenuIconsText", P::MenuIconsText, u"Icons", 0, 99, kEmpty),
      Caption(u"MenuInvertSelectionText", P::MenuInvertSelectionText, u"Invert Selection", 0, 99,
              kEmpty),
      Caption(u"MenuListText", P::MenuListText, u"List", 0, 99, kEmpty),
      Caption(u"MenuRefreshText", P::MenuRefreshText, u"Refresh", 0, 99, kEmpty),
      Caption(u"MenuRemoveAllFromUploadListText", P::MenuRemoveAllFromUploadListText,
              u"Remove All from Upload List", 0, 99, kEmpty),
      Caption(u"MenuRemoveFromUploadListText", P::MenuRemoveFromUploadListText,
              u"Remove from Upload List", 0, 99, kEmpty),
      Caption(u"MenuSelectAllText", P::MenuSelectAllText, u"Select All", 0, 99, kEmpty),
      Caption(u"MenuThumbnailsText", P::MenuThumbnailsText, u"Thumbnails", 0, 99, kEmpty),
      Caption(u"ListColumnFileNameText", P::ListColumnFileNameText, u"Name", 1, 99, kEmpty),
      Caption(u"ListColumnFileSizeText", P::ListColumnFileSizeText, u"Size", 1, 99, kEmpty),
      Caption(u"ListColumnFileTypeText", P::ListColumnFileTypeText, u"Type", 1, 99, kEmpty),
      Caption(u"ListColumnLastModifiedText", P::ListColumnLastModifiedText, u"Modified", 1, 99,
              kEmpty),
      Caption(u"StatusSelectedFilesText", P::StatusSelectedFilesText,
              u"Selected: [Current] of [Total]", 1, 99, kEmpty),
      Caption(u"EditDescriptionText", P::EditDescriptionText, u"Edit description...", 1, 99,
              kDefault),
      Text(u"QualityMeterFormats", P::QualityMeterFormats, u"", 0, 2000, u"", u"",
           E::QualityMeterList),
      Caption(u"DescriptionEditorButtonOkText", P::DescriptionEditorButtonOkText, u"OK", 1, 99,
              kEmpty),
      Caption(u"DescriptionEditorButtonCancelText", P::DescriptionEditorButtonCancelText, u"Cancel",
              1, 99, kEmpty),

      Clamped(u"ThumbnailVerticalSpacing", P::ThumbnailVerticalSpacing, 15, 1, 500),
      Clamped(u"ThumbnailHorizontalSpacing", P::ThumbnailHorizontalSpacing, 15, 1, 500),
      Clamped(u"MaxDescriptionTextLength", P::MaxDescriptionTextLength, 500, 1, 4000),
      Enumeration(u"TreePaneBorderStyle", P::TreePaneBorderStyle, BorderStyleWords, 1, 1),
      Enumeration(u"FolderPaneBorderStyle", P::FolderPaneBorderStyle, BorderStyleWords, 1, 1),
      Enumeration(u"UploadPaneBorderStyle", P::UploadPaneBorderStyle, BorderStyleWords, 1, 1),
      ReadOnly(u"UploadItems", P::UploadItems, PropertyKind::Collection),
      Bounded(u"TreePaneWidth", P::TreePaneWidth, 234, {50, 5000, 50, 234, true}, E::PaneSize),
      Bounded(u"FolderPaneHeight", P::FolderPaneHeight, 300, {50, 5000, 50, 300, true},
              E::PaneSize),
      Enumeration(u"PaneLayout", P::PaneLayout, PaneLayoutWords, 2, 2, E::Layout),
      Caption(u"ListKilobytesText", P::ListKilobytesText, u"kb", 0, 99, kEmpty),
  };
  rows[rows.size() - 2].sharesValueOf = P::Layout;
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].slot = i;
  return rows;
}

const std::vector<PropertyInfo>& Table() {
  static const std::vector<PropertyInfo> table = BuildTable();
  return table;
}

const std::map<com::DISPID, const PropertyInfo*>& ById() {
  static const auto index = [] {
    std::map<com::DISPID, const PropertyInfo*> map;
    for (const auto& row : Table()) map.emplace(static_cast<com::DISPID>(row.id), &row);
    return map;
  }();
  return index;
}

// The rows in name order with the ASCII letters folded: names are looked up on every read
// by name, many times for each item while a folder fills its pane.
const std::vector<const PropertyInfo*>& ByName() {
  static const auto index = [] {
    std::vector<const PropertyInfo*> rows;
    for (const auto& row : Table()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const auto* a, const auto* b) { return LessIgnoringAsciiCase(a->name, b->name); });
    return rows;
  }();
  return index;
}

}  // namespace

std::span<const PropertyInfo> PropertyTable() {
  return Table();
}

const PropertyInfo* FindProperty(com::DISPID id) {
  const auto& index = ById();
  const auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

const PropertyInfo* FindProperty(std::u16string_view name) {
  const auto& index = ByName();
  const auto found = std::lower_bound(index.begin(), index.end(), name,
                                      [](const PropertyInfo* row, std::u16string_view key) {
                                        return LessIgnoringAsciiCase(row->name, key);
                                      });
  if (found == index.end() || !EqualsIgnoringAsciiCase((*found)->name, name)) return nullptr;
  return *found;
}

const PropertyInfo& PropertyOf(PropertyId id) {
  // Every PropertyId names a row; the table test holds the two lists together.
  return *FindProperty(static_cast<com::DISPID>(id));
}

std::span<const PropertyInfo* const> ParameterOrder() {
  static const auto order = [] {
    std::vector<const PropertyInfo*> rows;
    for (const auto& row : Table()) rows.push_back(&row);
    const auto find = [&](PropertyId id) {
      return std::find_if(rows.begin(), rows.end(), [&](auto* row) { return row->id == id; });
    };
    const PropertyInfo* moved = *find(PropertyId::MessageMaxTotalFileSizeExceededText);
    rows.erase(find(PropertyId::MessageMaxTotalFileSizeExceededText));
    rows.insert(find(PropertyId::MessageDimensionsAreTooSmallText) + 1, moved);
    return rows;
  }();
  return order;
}

}  // namespace Sendora
