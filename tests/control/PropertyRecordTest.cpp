/*
 * Tests the property table and PropertyRecord, the store behind the control's properties. The
 * table tests fix the row count, slot order, DISPIDs, hidden rows, lookup by name and the separate
 * parameter order. The record tests write through PutText, PutInteger and PutBoolean and read back
 * through Get and the typed accessors. They show how each kind coerces out-of-range, unknown or
 * null input, how derived lists are rebuilt, which values are read-only and which properties share
 * a value. The last tests attach a window and an upload-list summary and read the record from a
 * second thread while it is written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "control/PropertyRecord.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

using P = PropertyId;

// Turns a property id into its UTF-8 name for failure messages.
std::string Name(PropertyId id) {
  return com::Utf16ToUtf8(PropertyOf(id).name);
}

// The table has 180 rows. Slot must equal index, DISPIDs and names must be unique, and lookup by
// DISPID must return the address of the row inside this same table, not an equal copy.
TEST(PropertyTable, HasEveryPropertyOnceInSlotOrder) {
  const auto table = PropertyTable();
  ASSERT_EQ(table.size(), 180u);
  std::set<com::DISPID> ids;
  std::set<std::u16string> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].slot, i);
    EXPECT_TRUE(ids.insert(static_cast<com::DISPID>(table[i].id)).second);
    EXPECT_TRUE(names.insert(std::u16string(table[i].name)).second);
    EXPECT_EQ(FindProperty(static_cast<com::DISPID>(table[i].id)), &table[i]);
  }
  // Landmarks of the slot order.
  EXPECT_EQ(table.front().name, u"BackgroundColor");
  EXPECT_EQ(table[9].name, u"EditDescriptionTextColor");
  EXPECT_EQ(table[20].name, u"PreviewThumbnailSize");
  EXPECT_EQ(table[table.size() - 3].name, u"ListKilobytesText");
  EXPECT_EQ(table.back().name, u"ResumableUploadMinFileSize");
  // In slot order MessageMaxTotalFileSizeExceededText comes directly after
  // MessageMinFileSizeExceededText, and PaneLayout sits three rows after UploadItems.
  EXPECT_EQ(table[PropertyOf(P::MessageMinFileSizeExceededText).slot + 1].id,
            P::MessageMaxTotalFileSizeExceededText);
  EXPECT_EQ(table[PropertyOf(P::UploadItems).slot + 3].id, P::PaneLayout);
  // DISPIDs 104..198 run in increasing order apart from the one moved message.
  com::DISPID previous = 0;
  for (const auto& row : table) {
    const auto id = static_cast<com::DISPID>(row.id);
    // Skips rows outside 104..198 and the one moved message, whose DISPID would break the
    // increasing run.
    if (id < 104 || id > 198 || row.id == P::MessageMaxTotalFileSizeExceededText) continue;
    EXPECT_GT(id, previous) << com::Utf16ToUtf8(row.name);
    previous = id;
  }
}

TEST(PropertyTable, HiddenProperties) {
  std::set<PropertyId> hidden;
  for (const auto& row : PropertyTable()) {
    if (row.hidden) hidden.insert(row.id);
  }
  // Exactly these seven rows are hidden. A new hidden row, or one of these made visible, fails the
  // test.
  EXPECT_EQ(hidden, (std::set<PropertyId>{P::HashAlgorithm, P::UploadThumbnail1CopyExif,
                                          P::UploadThumbnail2CopyExif, P::UploadThumbnail3CopyExif,
                                          P::MessageNoFilesToSendText, P::ButtonPasteText,
                                          P::PasteFileTemplate}));
}

TEST(PropertyTable, FindsNamesWithoutRegardToCase) {
  // Lookup by name ignores case but is otherwise exact: a different spelling and the empty name
  // both give nullptr.
  EXPECT_EQ(FindProperty(u"backgroundcolor")->id, P::BackgroundColor);
  EXPECT_EQ(FindProperty(u"PANELAYOUT")->id, P::PaneLayout);
  EXPECT_EQ(FindProperty(u"BackgroundColour"), nullptr);
  EXPECT_EQ(FindProperty(u""), nullptr);
}

TEST(PropertyTable, ParameterOrderMovesOneMessage) {
  // ParameterOrder is a list of row pointers with the same length as the table.
  const auto order = ParameterOrder();
  ASSERT_EQ(order.size(), PropertyTable().size());
  std::vector<PropertyId> around;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i]->id == P::MessageMinFileSizeExceededText) {
      // Collects the five entries starting at MessageMinFileSizeExceededText.
      for (std::size_t j = i; j < i + 5; ++j) around.push_back(order[j]->id);
    }
  }
  // In parameter order the max-total message comes after the two dimension messages, three places
  // after the min-size one. In slot order it comes directly after it.
  EXPECT_EQ(around, (std::vector<PropertyId>{
                        P::MessageMinFileSizeExceededText, P::MessageDimensionsAreTooLargeText,
                        P::MessageDimensionsAreTooSmallText, P::MessageMaxTotalFileSizeExceededText,
                        P::MessageNoFilesToSendText}));
}

// A fresh record must hold these defaults. They are compared through GetText, so colours read as
// names or lowercase hex and enumerations read as digits.
TEST(PropertyRecord, InitialValues) {
  PropertyRecord record;
  struct Case {
    PropertyId id;
    std::u16string_view text;
  } texts[] = {
      {P::BackgroundColor, u"#c3daf9"},
      {P::PaneBackgroundColor, u"White"},
      {P::QualityMeterLowQualityColor, u"#ececec"},
      {P::PreviewThumbnailInactiveDropHighlightedColor, u"#d4d0c8"},
      {P::Layout, u"2"},
      {P::PaneLayout, u"2"},
      {P::UploadMode, u"1"},
      {P::UploadThumbnail1FitMode, u"1"},
      {P::UploadThumbnail2FitMode, u"0"},
      {P::TreePaneBorderStyle, u"1"},
      {P::Action, u"."},
      {P::FileMask, u"*.*"},
      {P::AdditionalFolderNavigator, u"Sendora"},
      {P::Version, u"3, 5, 204, 0"},
      {P::ButtonAddFilesText, u"Add Files..."},
      {P::MessageRedirectText, u"The server atttempted to redirect you to the URL \"[Name]\"."},
      {P::ListKilobytesText, u"kb"},
      {P::PasteFileTemplate, u"Paste_[Date]_[Time]"},
  };
  for (const auto& c : texts) EXPECT_EQ(record.GetText(c.id), c.text) << Name(c.id);
  // The min-size message starts with the same text as the max-size message.
  EXPECT_EQ(record.GetText(P::MessageMinFileSizeExceededText),
            record.GetText(P::MessageMaxFileSizeExceededText));
  EXPECT_EQ(record.GetText(P::MessageSwitchAnotherFolderWarningText),
            u"You are about to switch to another folder. This will discard selection from "
            u"selected files.\n\nTo proceed and lose selection click OK.\nTo keep the selection "
            u"and stay in the current folder, click Cancel.");
  // Starts at -1, the same value a written 0 turns into in IntegerCoercion.
  EXPECT_EQ(record.GetInteger(P::FilesPerOnePackageCount), -1);
  EXPECT_EQ(record.GetInteger(P::CodePage), 65001);
  EXPECT_EQ(record.GetInteger(P::TreePaneWidth), 234);
  EXPECT_EQ(record.GetInteger(P::UploadThumbnail2Height), 480);
  EXPECT_EQ(record.GetInteger(P::UploadFileCount), 0);
  EXPECT_EQ(record.GetBoolean(P::EnableRotate), com::kVariantTrue);
  EXPECT_EQ(record.GetBoolean(P::ShowStatusPane), com::kVariantFalse);
  // The parsed lists follow the initial texts: one mask, one upload URL and no hash algorithms.
  EXPECT_EQ(record.FileMasks(), std::vector<std::u16string>{u"*.*"});
  EXPECT_EQ(record.UploadUrls(), std::vector<std::u16string>{u"."});
  EXPECT_TRUE(record.HashAlgorithms().empty());
}

// Each property treats out-of-range input its own way. Some clamp (PreviewThumbnailSize 401 ->
// 400, 49 -> 50). Some substitute a fixed value (Padding 501 -> 5, ButtonFontSize 37 -> 0, TimeOut
// 1000001 -> 0). Some fall back to their default (UploadThumbnail2Width 100001 -> 640,
// TreePaneWidth 5001 -> 234). TreePaneWidth and FolderPaneHeight keep -1, while TreePaneWidth
// turns -2 into 50.
TEST(PropertyRecord, IntegerCoercion) {
  struct Case {
    PropertyId id;
    std::int32_t written;
    std::int32_t stored;
  } cases[] = {
      {P::PreviewThumbnailSize, 401, 400},
      {P::PreviewThumbnailSize, 49, 50},
      {P::PreviewThumbnailSize, 200, 200},
      {P::Padding, 501, 5},
      {P::Padding, -3, 0},
      {P::Padding, 500, 500},
      {P::ButtonFontSize, 3, 0},
      {P::ButtonFontSize, 37, 0},
      {P::ButtonFontSize, 4, 4},
      {P::ButtonFontSize, 36, 36},
      {P::AutoRecoverTimeOut, -1, 0},
      {P::AutoRecoverTimeOut, 3600001, 3600000},
      {P::AutoRecoverMaxTriesCount, 0, 1},
      {P::AutoRecoverMaxTriesCount, 1001, 1000},
      {P::ProgressDialogWidth, 149, 150},
      {P::ProgressDialogWidth, 2001, 2000},
      {P::FilesPerOnePackageCount, 0, -1},
      {P::FilesPerOnePackageCount, 20001, 20000},
      {P::FilesPerOnePackageCount, 1, 1},
      {P::CodePage, -1, 65001},
      {P::CodePage, 0, 0},
      {P::CodePage, 1251, 1251},
      {P::MaxFileCount, 1000001, 1000000},
      {P::MaxFileCount, -5, 0},
      {P::MaxFileSize, -1, 0},
      {P::MaxFileSize, INT32_MAX, INT32_MAX},
      {P::MaxTotalFileSize, -1, 0},
      {P::MinFileSize, INT32_MIN, 0},
      {P::MaxImageWidth, 100001, 100000},
      {P::MinImageHeight, -1, 0},
      {P::TimeOut, -1, 0},
      {P::TimeOut, 1000001, 0},
      {P::TimeOut, 1000000, 1000000},
      {P::UploadThumbnail1Width, 100001, 96},
      {P::UploadThumbnail2Width, 100001, 640},
      {P::UploadThumbnail2Width, 5, 10},
      {P::UploadThumbnail3Height, 100001, 480},
      {P::UploadThumbnail1Height, 9, 10},
      {P::UploadThumbnail2JpegQuality, 101, 100},
      {P::UploadThumbnail3JpegQuality, -1, 0},
      {P::ThumbnailVerticalSpacing, 0, 1},
      {P::ThumbnailHorizontalSpacing, 501, 500},
      {P::MaxDescriptionTextLength, 4001, 4000},
      {P::MaxDescriptionTextLength, 0, 1},
      {P::TreePaneWidth, -1, -1},
      {P::TreePaneWidth, -2, 50},
      {P::TreePaneWidth, 5001, 234},
      {P::FolderPaneHeight, -1, -1},
      {P::FolderPaneHeight, 49, 50},
      {P::FolderPaneHeight, 5001, 300},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so no earlier write affects the next.
    PropertyRecord record;
    record.PutInteger(c.id, c.written);
    EXPECT_EQ(record.GetInteger(c.id), c.stored) << Name(c.id) << " <- " << c.written;
  }
}

// Colour texts are stored as values and read back in canonical form: #FFFFFF as White, uppercase
// hex as lowercase, aqua as Cyan. Unknown names and the empty string fall back to the row's own
// colour. A null string stores the row's null value, which differs per colour (Black, White, Red,
// #316ac5 and so on).
TEST(PropertyRecord, ColourCoercionAndNullColumn) {
  struct Case {
    PropertyId id;
    com::Bstr written;
    std::u16string_view read;
  } cases[] = {
      {P::PaneBackgroundColor, com::Bstr(u"#FFFFFF"), u"White"},
      {P::BackgroundColor, com::Bstr(u"#C3DAF9"), u"#c3daf9"},
      {P::QualityMeterBorderColor, com::Bstr(u"NoSuchColour"), u"#154575"},
      {P::QualityMeterBorderColor, com::Bstr(u""), u"#154575"},
      {P::EditDescriptionTextColor, com::Bstr(u"aqua"), u"Cyan"},
      {P::BackgroundColor, com::Bstr(), u"Black"},
      {P::PreviewThumbnailActiveColor, com::Bstr(), u"Black"},
      {P::DisplayNameActiveUnselectedTextColor, com::Bstr(), u"Black"},
      {P::DisplayNameActiveSelectedTextColor, com::Bstr(), u"White"},
      {P::IncorrectFileActiveUnselectedTextColor, com::Bstr(), u"Red"},
      {P::PreviewThumbnailActiveSelectionColor, com::Bstr(), u"#316ac5"},
      {P::PreviewThumbnailInactiveDropHighlightedColor, com::Bstr(), u"#d4d0c8"},
  };
  for (const auto& c : cases) {
    PropertyRecord record;
    record.PutText(P::BackgroundColor, com::Bstr(u"Gold"));  // proves a write happened
    record.PutText(c.id, c.written);
    EXPECT_EQ(record.GetText(c.id), c.read) << Name(c.id);
  }
  PropertyRecord record;
  record.PutText(P::PaneBackgroundColor, com::Bstr(u"#0000ff"));
  // The stored value puts the first hex pair in the low byte, so #0000ff becomes 0x00FF0000.
  EXPECT_EQ(record.Color(P::PaneBackgroundColor), 0x00FF0000u);
}

// An enumeration accepts a value name in any case, or the digit itself. An unknown name stores a
// per-property value (UploadMode gives 1, UploadThumbnail1FitMode gives 0), and a null string
// stores the row's null value.
TEST(PropertyRecord, EnumerationCoercionAndNullColumn) {
  struct Case {
    PropertyId id;
    com::Bstr written;
    std::u16string_view read;
  } cases[] = {
      {P::FolderView, com::Bstr(u"Details"), u"3"},
      {P::FolderView, com::Bstr(u"details"), u"3"},
      {P::FolderView, com::Bstr(u"3"), u"3"},
      {P::FolderView, com::Bstr(u"Tiles"), u"0"},
      {P::UploadView, com::Bstr(u"list"), u"2"},
      {P::PaneLayout, com::Bstr(u"OneTime"), u"1"},
      {P::Layout, com::Bstr(u"OnePane"), u"0"},
      {P::TreePaneBorderStyle, com::Bstr(u"Sunken"), u"0"},
      {P::SignatureFilter, com::Bstr(u"Pictures"), u"2"},
      {P::UploadMode, com::Bstr(u"whatever"), u"1"},
      {P::UploadThumbnail1FitMode, com::Bstr(u"Nope"), u"0"},
      {P::UploadThumbnail3FitMode, com::Bstr(u"ActualSize"), u"5"},
      // The null column.
      {P::Layout, com::Bstr(), u"2"},
      {P::FolderView, com::Bstr(), u"0"},
      {P::UploadPaneBorderStyle, com::Bstr(), u"1"},
      {P::SignatureFilter, com::Bstr(), u"0"},
      {P::UploadMode, com::Bstr(), u"1"},
      {P::UploadThumbnail1FitMode, com::Bstr(), u"1"},
      {P::UploadThumbnail2FitMode, com::Bstr(), u"0"},
  };
  for (const auto& c : cases) {
    PropertyRecord record;
    record.PutText(c.id, com::Bstr(u"2"));  // start away from the initial value
    record.PutText(c.id, c.written);
    EXPECT_EQ(record.GetText(c.id), c.read) << Name(c.id);
  }
}

TEST(PropertyRecord, LayoutAndPaneLayoutShareOneValue) {
  PropertyRecord record;
  // A write under either name changes what the other reads, in both directions and through the
  // typed Enumeration accessor too.
  record.PutText(P::PaneLayout, com::Bstr(u"OneTime"));
  EXPECT_EQ(record.GetText(P::Layout), u"1");
  record.PutText(P::Layout, com::Bstr(u"OnePane"));
  EXPECT_EQ(record.GetText(P::PaneLayout), u"0");
  EXPECT_EQ(record.Enumeration<PaneLayout>(P::Layout), PaneLayout::OnePane);
}

// Every string property: what a null string stores. Texts not named here store "".
TEST(PropertyRecord, NullStringColumnOfEveryText) {
  const std::map<PropertyId, std::u16string_view> nonEmpty = {
      {P::Action, u"."},
      {P::FileMask, u"*.*"},
      {P::ButtonAddFilesText, u"Add Files..."},
      {P::ButtonAddFoldersText, u"Add Folders..."},
      {P::ButtonPasteText, u"Paste"},
      {P::ButtonAddToUploadListText, u"Add"},
      {P::ButtonAddAllToUploadListText, u"Add All"},
      {P::ButtonRemoveFromUploadListText, u"Remove"},
      {P::ButtonRemoveAllFromUploadListText, u"Remove All"},
      {P::EditDescriptionText, u"Edit description..."},
  };
  int texts = 0;
  for (const auto& info : PropertyTable()) {
    if (info.kind != PropertyKind::Text) continue;
    ++texts;
    PropertyRecord record;
    // Writing x first makes the null write a change from a non-default value.
    record.PutText(info.id, com::Bstr(u"x"));
    record.PutText(info.id, com::Bstr());
    const auto found = nonEmpty.find(info.id);
    EXPECT_EQ(record.GetText(info.id), found == nonEmpty.end() ? u"" : found->second)
        << com::Utf16ToUtf8(info.name);
  }
  // Fixing the count keeps a row that changes kind from silently dropping out of the loop.
  EXPECT_EQ(texts, 85);
}

// Each text has its own accepted length range, and a rejected write leaves the previous value,
// here the initial one. Some ranges exclude zero (ListColumnFileNameText, Action, FileMask), and
// AdditionalFolderNavigator rejects both lengths tried.
TEST(PropertyRecord, TextLengthRanges) {
  struct Case {
    PropertyId id;
    std::size_t length;
    bool kept;
  } cases[] = {
      {P::ButtonSendText, 0, true},
      {P::ButtonSendText, 99, true},
      {P::ButtonSendText, 100, false},
      {P::ListColumnFileNameText, 0, false},
      {P::ListColumnFileNameText, 1, true},
      {P::ListColumnFileNameText, 100, false},
      {P::MessageUploadCompleteText, 511, true},
      {P::MessageUploadCompleteText, 512, false},
      {P::LoadingFilesText, 399, true},
      {P::LoadingFilesText, 400, false},
      {P::DimensionsAreTooLargeText, 299, true},
      {P::DimensionsAreTooLargeText, 300, false},
      {P::ProgressDialogTitleText, 259, true},
      {P::ProgressDialogTitleText, 260, false},
      {P::ProgressDialogCloseWhenUploadCompletesText, 0, true},
      {P::Action, 2047, true},
      {P::Action, 2048, false},
      {P::Action, 0, false},
      {P::FileMask, 0, false},
      {P::DeniedFileMask, 3999, true},
      {P::DeniedFileMask, 4000, false},
      {P::ExtractExif, 4095, true},
      {P::ExtractExif, 4096, false},
      {P::HashAlgorithm, 260, false},
      {P::QualityMeterFormats, 0, true},
      {P::QualityMeterFormats, 2000, true},
      {P::QualityMeterFormats, 2001, false},
      {P::AdditionalFolderNavigator, 0, false},
      {P::AdditionalFolderNavigator, 100, false},
      {P::ButtonFontName, 99, true},
      {P::ButtonFontName, 100, false},
  };
  for (const auto& c : cases) {
    PropertyRecord record;
    const std::u16string initial = record.GetText(c.id);
    // The written text is a run of ';', so list-valued properties parse it to empty entries only.
    const std::u16string written(c.length, u';');
    record.PutText(c.id, com::Bstr(written));
    EXPECT_EQ(record.GetText(c.id), c.kept ? written : initial)
        << Name(c.id) << " length " << c.length;
  }
}

TEST(PropertyRecord, ListsAreRebuiltOnWrite) {
  PropertyRecord record;
  record.PutText(P::FileMask, com::Bstr(u""));
  // An empty mask has a rejected length, so the previous *.* stays.
  EXPECT_EQ(record.GetText(P::FileMask), u"*.*");
  record.PutText(P::FileMask, com::Bstr(u"*.jpg;;*.png;"));
  // Empty entries are dropped when the mask list is rebuilt.
  EXPECT_EQ(record.FileMasks(), (std::vector<std::u16string>{u"*.jpg", u"*.png"}));
  record.PutText(P::DeniedFileMask, com::Bstr(u"*.exe;*.com"));
  EXPECT_EQ(record.DeniedFileMasks(), (std::vector<std::u16string>{u"*.exe", u"*.com"}));
  // Writing the denied masks leaves the allowed-mask list untouched.
  EXPECT_EQ(record.FileMasks(), (std::vector<std::u16string>{u"*.jpg", u"*.png"}));

  record.PutText(P::HashAlgorithm, com::Bstr(u"md5;SHA;crc;MD5"));
  // Names match in any case, unknown names such as crc are dropped and duplicates stay, so four
  // names give three entries.
  EXPECT_EQ(record.HashAlgorithms(), (std::vector<std::uint32_t>{kCalgMd5, kCalgSha, kCalgMd5}));
  record.PutText(P::ExtractExif,
                 com::Bstr(u"exifdatetimeoriginal;;NoSuchField;ExifFNumber;ExifDateTimeOriginal"));
  using Pixova::ExifDataStorage;
  using Pixova::ExifIfd;
  // Exif names follow the same rules: the empty entry and the unknown name are dropped, case is
  // ignored and the repeated field keeps both places.
  EXPECT_EQ(record.ExifFields(),
            (std::vector<std::uint32_t>{ExifDataStorage::MakeKey(ExifIfd::Exif, 36867),
                                        ExifDataStorage::MakeKey(ExifIfd::Exif, 33437),
                                        ExifDataStorage::MakeKey(ExifIfd::Exif, 36867)}));
  record.PutText(P::ExtractExif, com::Bstr(u"Nothing;Known"));
  // When no name is known the list becomes empty; it does not keep the previous fields.
  EXPECT_TRUE(record.ExifFields().empty());

  record.PutText(P::Action, com::Bstr(u"http://127.0.0.1/upload"));
  EXPECT_EQ(record.UploadUrls(), std::vector<std::u16string>{u"http://127.0.0.1/upload"});
  record.PutText(P::Action, com::Bstr());
  // A null Action stores the text ".", and the URL list is rebuilt from it.
  EXPECT_EQ(record.UploadUrls(), std::vector<std::u16string>{u"."});
}

// A malformed entry does not reject the write. The full text is kept, the parsed list holds the
// entries before the first bad one, and an ArgumentException naming the property is recorded for
// the current thread.
TEST(PropertyRecord, MalformedQualityMeterFormatsKeepTheTextAndReportAnArgumentError) {
  Pixova::LibraryScope library;
  const auto thread = Pixova::CurrentThreadId();
  // Clears any exception left on this thread, so the check below sees only the one this write
  // records.
  Pixova::ExceptionManager::ClearException(thread);
  PropertyRecord record;
  record.PutText(P::QualityMeterFormats, com::Bstr(u"A,1,1,1;B,x,1,1;C,2,2,2"));
  EXPECT_EQ(record.GetText(P::QualityMeterFormats), u"A,1,1,1;B,x,1,1;C,2,2,2");
  ASSERT_EQ(record.QualityMeterFormats().size(), 1u);
  EXPECT_EQ(record.QualityMeterFormats()[0].name, u"A");
  const auto recorded = Pixova::ExceptionManager::RecordedException(thread);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->ClassName(), u"ArgumentException");
  EXPECT_NE(recorded->Message().find(u"QualityMeterFormats"), std::u16string::npos);

  // After clearing, a well-formed write records nothing.
  Pixova::ExceptionManager::ClearException(thread);
  record.PutText(P::QualityMeterFormats, com::Bstr(u"10x15,1800,1200,1.5"));
  EXPECT_EQ(record.QualityMeterFormats().size(), 1u);
  EXPECT_FALSE(Pixova::ExceptionManager::RecordedException(thread));
}

// Separate forces FilesPerOnePackageCount to 1. Switching back to OneTime leaves that 1 in place,
// and a later explicit write still wins.
TEST(PropertyRecord, UploadModeSeparateForcesOneFilePerPackage) {
  PropertyRecord record;
  record.PutInteger(P::FilesPerOnePackageCount, 0);
  EXPECT_EQ(record.GetInteger(P::FilesPerOnePackageCount), -1);
  record.PutText(P::UploadMode, com::Bstr(u"Separate"));
  EXPECT_EQ(record.GetInteger(P::FilesPerOnePackageCount), 1);
  record.PutText(P::UploadMode, com::Bstr(u"OneTime"));
  EXPECT_EQ(record.GetInteger(P::FilesPerOnePackageCount), 1);
  record.PutInteger(P::FilesPerOnePackageCount, 50);
  EXPECT_EQ(record.GetInteger(P::FilesPerOnePackageCount), 50);
}

// Version and UploadFileCount ignore writes. Once a summary is attached, UploadFileCount and
// TotalFileSize are read from it rather than from stored values.
TEST(PropertyRecord, ReadOnlyValuesIgnoreWrites) {
  PropertyRecord record;
  record.PutText(P::Version, com::Bstr(u"1"));
  EXPECT_EQ(record.GetText(P::Version), u"3, 5, 204, 0");
  record.PutInteger(P::UploadFileCount, 7);
  EXPECT_EQ(record.GetInteger(P::UploadFileCount), 0);

  struct Summary final : selection::IUploadListSummary {
    std::int32_t UploadFileCount() const override { return 3; }
    std::int32_t TotalFileSize() const override { return 4096; }
  } summary;
  record.SetUploadListSummary(&summary);
  EXPECT_EQ(record.GetInteger(P::UploadFileCount), 3);
  EXPECT_EQ(record.GetInteger(P::TotalFileSize), 4096);
}

// Names match without regard to case. An integer reads as decimal text and a boolean as True. An
// unknown name reads as empty text, and Get on a collection property gives an empty Variant.
TEST(PropertyRecord, ReadsByName) {
  PropertyRecord record;
  record.PutText(P::MessageUploadCompleteText, com::Bstr(u"Done."));
  EXPECT_EQ(record.GetText(u"messageuploadcompletetext"), u"Done.");
  EXPECT_EQ(record.GetText(u"PreviewThumbnailSize"), u"96");
  EXPECT_EQ(record.GetText(u"EnableRotate"), u"True");
  EXPECT_EQ(record.GetText(u"PaneBackgroundColor"), u"White");
  EXPECT_EQ(record.Get(u"FolderPaneHeight"), com::Variant(std::int32_t{300}));
  EXPECT_EQ(record.GetText(u"NoSuchProperty"), u"");
  EXPECT_TRUE(record.Get(u"UploadItems").IsEmpty());
}

TEST(PropertyRecord, BooleansStoreWhatIsGivenAndReadTrueForNonZero) {
  PropertyRecord record;
  // SilentMode receives 1, yet GetBoolean reports kVariantTrue and Boolean reports true.
  record.PutBoolean(P::SilentMode, 1);
  EXPECT_EQ(record.GetBoolean(P::SilentMode), com::kVariantTrue);
  EXPECT_TRUE(record.Boolean(P::SilentMode));
  record.PutBoolean(P::SilentMode, com::kVariantFalse);
  EXPECT_FALSE(record.Boolean(P::SilentMode));
}

// Records what the record asks of the window, reading the record back as a window would.
class RecordingWindow final : public IControlWindow {
 public:
  // Holds a reference to the record, which must outlive the window.
  explicit RecordingWindow(const PropertyRecord& record) : record_(record) {}
  void ApplyPropertyChange(PropertyId id, SideEffect effect) override {
    changes.push_back({id, effect});
    // Reading the record inside the callback shows the new value is already stored when the window
    // is told of it.
    seen.push_back(record_.GetText(id));
  }
  std::int32_t ApplyPaneSize(PropertyId id, std::int32_t requested) override {
    sizes.push_back({id, requested});
    // Any size but -1 comes back 7 smaller, so the test can tell whether the record keeps the
    // requested size or the returned one.
    return requested == -1 ? -1 : requested - 7;  // as if the splitter snapped
  }
  std::vector<std::pair<PropertyId, SideEffect>> changes;
  std::vector<std::pair<PropertyId, std::int32_t>> sizes;
  std::vector<std::u16string> seen;

 private:
  const PropertyRecord& record_;
};

// Writes made before SetWindow only store values. After it, each notifying property reports one
// side-effect kind, and MaxFileCount and FileMask report none. Pane sizes go to ApplyPaneSize, and
// its result is what the record keeps.
TEST(PropertyRecord, WindowSideEffectsRunOnlyWithAWindow) {
  PropertyRecord record;
  record.PutInteger(P::TreePaneWidth, 300);
  record.PutText(P::BackgroundColor, com::Bstr(u"Red"));
  EXPECT_EQ(record.GetInteger(P::TreePaneWidth), 300);

  RecordingWindow window(record);
  record.SetWindow(&window);
  // Writing the same colour again still notifies, so notification does not depend on the value
  // changing.
  record.PutText(P::BackgroundColor, com::Bstr(u"Red"));
  record.PutText(P::PaneLayout, com::Bstr(u"OnePane"));
  record.PutBoolean(P::ShowStatusPane, com::kVariantTrue);
  record.PutText(P::ButtonSendText, com::Bstr(u"Go"));
  record.PutInteger(P::MaxFileCount, 5);             // read where used: no side effect
  record.PutText(P::FileMask, com::Bstr(u"*.png"));  // list only
  record.PutInteger(P::TreePaneWidth, 300);
  record.PutInteger(P::FolderPaneHeight, -1);

  EXPECT_EQ(window.changes, (std::vector<std::pair<PropertyId, SideEffect>>{
                                {P::BackgroundColor, SideEffect::Chrome},
                                {P::PaneLayout, SideEffect::Layout},
                                {P::ShowStatusPane, SideEffect::StatusPane},
                                {P::ButtonSendText, SideEffect::ButtonCaption}}));
  EXPECT_EQ(window.sizes, (std::vector<std::pair<PropertyId, std::int32_t>>{
                              {P::TreePaneWidth, 300}, {P::FolderPaneHeight, -1}}));
  // PaneLayout reads 0 because OnePane was written.
  EXPECT_EQ(window.seen, (std::vector<std::u16string>{u"Red", u"0", u"True", u"Go"}));
  // 300 was requested, the window returned 293, and 293 is what is stored.
  EXPECT_EQ(record.GetInteger(P::TreePaneWidth), 293);  // the size obtained
  EXPECT_EQ(record.GetInteger(P::FolderPaneHeight), -1);
}

// The upload worker reads settings while script writes them.
TEST(PropertyRecord, ReadsFromAnotherThreadSeeWholeValues) {
  PropertyRecord record;
  const std::u16string longUrl(2000, u'a');
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      // Each read must see one of the two whole values, never a mix. The URL list must always hold
      // exactly one entry that matches one of them.
      const std::u16string action = record.Text(P::Action);
      const auto urls = record.UploadUrls();
      EXPECT_TRUE(action == u"." || action == longUrl);
      ASSERT_EQ(urls.size(), 1u);
      EXPECT_TRUE(urls[0] == u"." || urls[0] == longUrl);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Alternates between the short URL and the 2000-character one, so the reader races many
    // writes.
    record.PutText(P::Action, com::Bstr(i % 2 ? longUrl : std::u16string(u".")));
  }
  done = true;
  reader.join();
}

}  // namespace
}  // namespace Sendora
