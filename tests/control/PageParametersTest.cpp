/*
 * Checks how the control loads its properties from a property bag or a stream and saves them back.
 * Loaded writes the given name and value pairs into a bag and loads a fresh control from it, so
 * each check sees the result of a single Load. The tests cover the order in which side effects
 * between properties apply, and how text becomes integers and booleans or is skipped. They also
 * cover exact name matching, the _cx and _cy extent, and round trips through a bag or a stream. A
 * damaged stream must change nothing.
 */
#include <gtest/gtest.h>

#include "control/Sendora3.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

using P = PropertyId;

com::ComPtr<Sendora3> Loaded(
    std::initializer_list<std::pair<std::u16string_view, com::Variant>> parameters) {
  com::PropertyBag bag;
  for (const auto& [name, value] : parameters) bag.Write(name, value);
  auto control = com::MakeObject<Sendora3>();
  EXPECT_EQ(control->Load(bag), com::S_OK);
  return control;
}

TEST(PageParameters, LaterSideEffectsOverrideEarlierValues) {
  // UploadMode comes after FilesPerOnePackageCount whatever the order in the bag.
  auto control = Loaded({{u"UploadMode", com::Variant(u"Separate")},
                         {u"FilesPerOnePackageCount", com::Variant(u"10")}});
  // UploadMode "Separate" forces FilesPerOnePackageCount to 1 even though the bag gives 10. With
  // "OneTime" below, the 10 stays.
  EXPECT_EQ(control->Properties().Integer(P::FilesPerOnePackageCount), 1);

  // PaneLayout is read after Layout.
  control =
      Loaded({{u"PaneLayout", com::Variant(u"OnePane")}, {u"Layout", com::Variant(u"ThreePanes")}});
  // PaneLayout "OnePane" sets Layout to "0", overriding the "ThreePanes" given for Layout itself.
  EXPECT_EQ(control->Properties().GetText(P::Layout), u"0");

  control = Loaded({{u"UploadMode", com::Variant(u"OneTime")},
                    {u"FilesPerOnePackageCount", com::Variant(u"10")}});
  EXPECT_EQ(control->Properties().Integer(P::FilesPerOnePackageCount), 10);
}

TEST(PageParameters, TextsConvertToIntegersAndBooleansOrAreSkipped) {
  struct Case {
    std::u16string_view name;
    std::u16string_view text;
    PropertyId id;
    std::int32_t expected;
  } cases[] = {
      {u"Padding", u"12", P::Padding, 12},
      {u"Padding", u" 12 ", P::Padding, 12},
      {u"Padding", u"501", P::Padding, 5},
      {u"Padding", u"-3", P::Padding, 0},
      {u"Padding", u"twelve", P::Padding, 5},  // unchanged
      {u"Padding", u"", P::Padding, 5},
      {u"CodePage", u"99999999999", P::CodePage, 65001},  // overflows: unchanged
      {u"TimeOut", u"2.5", P::TimeOut, 2},                // rounds half to even
      {u"ShowStatusPane", u"true", P::ShowStatusPane, 1},
      {u"ShowStatusPane", u"TRUE", P::ShowStatusPane, 1},
      {u"ShowStatusPane", u"5", P::ShowStatusPane, 1},
      {u"ShowButtons", u"false", P::ShowButtons, 0},
      {u"ShowButtons", u"0", P::ShowButtons, 0},
      {u"ShowButtons", u"yes", P::ShowButtons, 1},  // unchanged
      {u"ShowButtons", u"", P::ShowButtons, 1},
  };
  // Each case loads a fresh control, so "unchanged" means the default: 5 for Padding, 65001 for
  // CodePage and true for ShowButtons. Spaces around digits are accepted, and any nonzero number
  // counts as true.
  for (const auto& c : cases) {
    auto control = Loaded({{c.name, com::Variant(c.text)}});
    const auto& record = control->Properties();
    // Boolean properties are read as 0 or 1 so that both kinds fit the same expected column.
    const std::int32_t actual = PropertyOf(c.id).kind == PropertyKind::Boolean
                                    ? (record.Boolean(c.id) ? 1 : 0)
                                    : record.Integer(c.id);
    EXPECT_EQ(actual, c.expected) << com::Utf16ToUtf8(c.name) << "=" << com::Utf16ToUtf8(c.text);
  }
}

TEST(PageParameters, NamesMatchExactlyAndExtentIsRead) {
  auto control = Loaded({{u"padding", com::Variant(u"40")},
                         {u"PaneBackgroundColor", com::Variant(u"#FFFFFF")},
                         {u"ButtonSendText", com::Variant(u"")},
                         {u"_cx", com::Variant(u"640")},
                         {u"_cy", com::Variant(u"-1")}});
  const auto& record = control->Properties();
  // Names match exactly, so "padding" in lower case is ignored and Padding keeps its default of 5.
  EXPECT_EQ(record.Integer(P::Padding), 5);
  // Colour text is stored in printed form, so "#FFFFFF" reads back as "White".
  EXPECT_EQ(record.GetText(P::PaneBackgroundColor), u"White");
  EXPECT_EQ(record.GetText(P::ButtonSendText), u"");
  EXPECT_EQ(control->ControlExtent().cx, 640u);
  EXPECT_EQ(control->ControlExtent().cy, 0u);  // not an unsigned number: unchanged
}

TEST(PageParameters, SavingWritesEntriesThatLoadBackToTheSameValues) {
  auto original = Loaded({{u"BackgroundColor", com::Variant(u"Gold")},
                          {u"Padding", com::Variant(u"17")},
                          {u"SilentMode", com::Variant(u"true")},
                          {u"FolderView", com::Variant(u"Details")},
                          {u"FileMask", com::Variant(u"*.jpg;*.png")},
                          {u"MessageUploadCompleteText", com::Variant(u"Done.\nThanks")},
                          {u"_cx", com::Variant(std::uint32_t{800})},
                          {u"_cy", com::Variant(std::uint32_t{600})}});
  com::PropertyBag saved;
  ASSERT_EQ(original->Save(saved), com::S_OK);
  // The saved bag holds every table entry except UploadItems, plus _cx and _cy.
  EXPECT_EQ(saved.Entries().size(), PropertyTable().size() - 1 + 2);  // no UploadItems; _cx, _cy
  EXPECT_EQ(saved.Find(u"UploadItems"), nullptr);
  ASSERT_NE(saved.Find(u"Padding"), nullptr);
  // Integer properties are saved as 32-bit integer values, not as text.
  EXPECT_EQ(*saved.Find(u"Padding"), com::Variant(std::int32_t{17}));

  com::PropertyBag asText;  // as a page would write the same entries
  // Each saved value is converted to text, so both typed and text entries must load back to the
  // original values.
  for (const auto& [name, value] : saved.Entries()) {
    com::Variant text;
    ASSERT_EQ(value.ChangeType(com::VT_BSTR, text), com::S_OK);
    asText.Write(name, text);
  }
  for (const com::PropertyBag* bag : {&saved, &asText}) {
    auto copy = com::MakeObject<Sendora3>();
    ASSERT_EQ(copy->Load(*bag), com::S_OK);
    for (const auto& info : PropertyTable()) {
      // Collection properties are not saved, so they are not compared.
      if (info.kind == PropertyKind::Collection) continue;
      EXPECT_EQ(copy->Properties().Get(info.id), original->Properties().Get(info.id))
          << com::Utf16ToUtf8(info.name);
    }
    EXPECT_EQ(copy->ControlExtent().cx, 800u);
    EXPECT_EQ(copy->ControlExtent().cy, 600u);
  }
}

TEST(PageParameters, StreamPersistenceWritesTheSameEntries) {
  auto original = Loaded({{u"BackgroundColor", com::Variant(u"#123456")},
                          {u"TreePaneWidth", com::Variant(u"-1")},
                          {u"ButtonSendText", com::Variant(u"")},
                          {u"_cx", com::Variant(std::uint32_t{320})}});
  auto stream = com::MakeObject<com::MemoryStream>();
  ASSERT_EQ(original->Save(*stream), com::S_OK);
  // Loading reads from the current position, so the stream is rewound after Save.
  ASSERT_EQ(stream->Seek(0, com::SeekOrigin::Begin, nullptr), com::S_OK);
  auto copy = com::MakeObject<Sendora3>();
  ASSERT_EQ(copy->Load(*stream), com::S_OK);
  // A hex colour, a negative width and an empty string all survive the stream unchanged.
  EXPECT_EQ(copy->Properties().GetText(P::BackgroundColor), u"#123456");
  EXPECT_EQ(copy->Properties().Integer(P::TreePaneWidth), -1);
  EXPECT_EQ(copy->Properties().GetText(P::ButtonSendText), u"");
  EXPECT_EQ(copy->ControlExtent().cx, 320u);
}

TEST(PageParameters, AStreamWithoutTheEntriesChangesNothing) {
  auto original = Loaded({{u"Padding", com::Variant(u"40")}});
  auto stream = com::MakeObject<com::MemoryStream>();
  ASSERT_EQ(original->Save(*stream), com::S_OK);
  auto bytes = stream->Data();
  // Keeping half of the saved bytes makes Load fail with STG_E_READFAULT. Padding keeps the 9 set
  // beforehand, so nothing from the partial read is applied.
  bytes.resize(bytes.size() / 2);
  auto truncated = com::MakeObject<com::MemoryStream>(bytes);
  auto control = com::MakeObject<Sendora3>();
  control->Properties().PutInteger(P::Padding, 9);
  EXPECT_EQ(control->Load(*truncated), com::STG_E_READFAULT);
  EXPECT_EQ(control->Properties().Integer(P::Padding), 9);
  auto garbage =
      com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>{'<', 'h', 't', 'm', 'l'});
  // Bytes that are not a saved record are refused with STG_E_INVALIDHANDLE, again leaving Padding
  // at 9.
  EXPECT_EQ(control->Load(*garbage), com::STG_E_INVALIDHANDLE);
  EXPECT_EQ(control->Properties().Integer(P::Padding), 9);
}

}  // namespace
}  // namespace Sendora
