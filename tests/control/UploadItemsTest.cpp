/*
 * Tests the control's UploadItems collection and the UploadItem objects it returns, calling them
 * both by name through IDispatch and through the typed IUploadItems and IUploadItem interfaces. A
 * ControlProbe owns the control and records its events. Each test sets a pane layout, fills the
 * upload list, then reads the collection from the control's UploadItems property. Items are
 * numbered from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/UploadItem.h"
#include "control/UploadItems.h"
#include "platform/com/ErrorInfo.h"
#include "tests/support/ControlProbe.h"

namespace Sendora {
namespace {

namespace fs = std::filesystem;
using selection::PaneItem;
using selection::UploadList;
using testsupport::ControlProbe;

// Looks up the member's id and fails the test if the name is unknown, then invokes it as a
// property read. The HRESULT and exception details come back only through the optional
// out-parameters, so on failure a caller without `hr` just gets an empty Variant.
com::Variant Get(com::IDispatch& object, std::u16string_view name,
                 std::vector<com::Variant> args = {}, com::HRESULT* hr = nullptr,
                 com::ExceptionInfo* exception = nullptr) {
  com::DISPID id = 0;
  const std::u16string_view names[] = {name};
  EXPECT_EQ(object.GetIDsOfNames(names, {&id, 1}), com::S_OK) << com::Utf16ToUtf8(name);
  com::Variant result;
  const com::HRESULT outcome =
      object.Invoke(id, com::DISPATCH_PROPERTYGET, args, &result, exception);
  if (hr) *hr = outcome;
  return result;
}

// Unlike Get, a failed name lookup is not checked here. The Invoke result is returned so that
// tests can tell S_OK from S_FALSE.
com::HRESULT Put(com::IDispatch& object, std::u16string_view name, com::Variant value) {
  com::DISPID id = 0;
  const std::u16string_view names[] = {name};
  object.GetIDsOfNames(names, {&id, 1});
  com::Variant args[] = {std::move(value)};
  return object.Invoke(id, com::DISPATCH_PROPERTYPUT, args, nullptr, nullptr);
}

std::string Text(const com::Variant& value) {
  return value.String().ToUtf8();
}

class UploadItemsTest : public ::testing::Test {
 protected:
  fs::path File(const std::string& name, std::size_t size = 10) {
    const fs::path path = temp_ / name;
    testsupport::WriteFile(path, std::string(size, 'x'));
    return path;
  }

  // Three of four files of the folder pane checked in TwoPanes: the second stays clear.
  void CheckThreeOfFour() {
    probe_.Set(u"PaneLayout", u"TwoPanes");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
      auto item = std::make_shared<PaneItem>(File(name));
      List().InsertIntoPane(UploadList::PaneKind::Folder, item, true);
      if (std::string(name) != "b.txt") List().SetChecked(*item, true, false);
    }
    // Runs only after all four files are inserted and three of them checked.
    probe_.control->FinishInitialization();
  }

  UploadList& List() { return probe_.control->UploadList(); }

  com::ComPtr<com::IDispatch> Collection() {
    const com::Variant items = Get(*probe_.control, u"UploadItems");
    EXPECT_EQ(items.Type(), com::VT_DISPATCH);
    return items.Dispatch();
  }

  testsupport::TempFolder temp_;
  ControlProbe probe_;
};

TEST_F(UploadItemsTest, ItemAndCountFollowTheCheckedFilesInPaneOrder) {
  CheckThreeOfFour();
  auto items = Collection();
  // Three, because b.txt is left unchecked.
  EXPECT_EQ(Get(*items, u"Count").I4(), 3);
  const com::Variant first = Get(*items, u"Item", {com::Variant(1)});
  ASSERT_EQ(first.Type(), com::VT_DISPATCH);
  EXPECT_EQ(Text(Get(*first.Dispatch(), u"FileName")), (temp_ / "a.txt").string());
  // Item 2 is c.txt: the unchecked b.txt is skipped, and the remaining files keep their pane
  // order.
  EXPECT_EQ(Text(Get(*Get(*items, u"Item", {com::Variant(2)}).Dispatch(), u"FileName")),
            (temp_ / "c.txt").string());
  // With three items, only 1..3 are valid; 0, one past the end and negatives all give E_FAIL.
  for (const std::int32_t index : {0, 4, -1}) {
    com::HRESULT hr = com::S_OK;
    Get(*items, u"Item", {com::Variant(index)}, &hr);
    EXPECT_EQ(hr, com::E_FAIL) << index;
  }
  auto typed = items.As<IUploadItems>();
  ASSERT_TRUE(typed);
  // A null out-pointer is rejected with E_POINTER.
  EXPECT_EQ(typed->GetItem(1, nullptr), com::E_POINTER);
}

TEST_F(UploadItemsTest, RemoveInTwoPanesUnchecksAndReportsTheNewCount) {
  CheckThreeOfFour();
  auto items = Collection().As<IUploadItems>();
  IUploadItem* raw = nullptr;
  ASSERT_EQ(items->GetItem(2, &raw), com::S_OK);
  auto second = com::ComPtr<IUploadItem>::Adopt(raw);
  // Taking the count before Remove lets the check below see exactly one new event.
  const std::size_t changes = probe_.EventsOf(EventId::UploadFileCountChange).size();

  EXPECT_EQ(items->Remove(2), com::S_OK);
  std::int32_t count = 0;
  items->GetCount(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(probe_.EventsOf(EventId::UploadFileCountChange).size(), changes + 1);
  // In TwoPanes, removing item 2 only unchecks c.txt (zero-based index 2 in the folder pane); the
  // file stays in the pane.
  EXPECT_FALSE(List().GetPane(UploadList::PaneKind::Folder).Items()[2]->IsChecked());
  // The object made before still shows its own file.
  EXPECT_EQ(Text(Get(*second, u"FileName")), (temp_ / "c.txt").string());
  // Only two items remain, so 3 is now out of range.
  EXPECT_EQ(items->Remove(3), com::E_FAIL);
  EXPECT_EQ(items->Remove(0), com::E_FAIL);
}

TEST_F(UploadItemsTest, RemoveInOnePaneTakesTheFileOutAndKeepsItsObjectUsable) {
  probe_.Set(u"PaneLayout", u"OnePane");
  List().AddFiles(std::vector<fs::path>{File("a.txt"), File("b.txt")});
  auto items = Collection();
  const com::Variant first = Get(*items, u"Item", {com::Variant(1)});
  com::Variant args[] = {com::Variant(1)};
  // Calls Remove by its dispatch id as a method, not through the typed interface.
  EXPECT_EQ(items->Invoke(IUploadItems::kRemove, com::DISPATCH_METHOD, args, nullptr, nullptr),
            com::S_OK);
  EXPECT_EQ(List().GetPane(UploadList::PaneKind::Upload).Size(), 1u);
  EXPECT_EQ(Get(*Collection(), u"Count").I4(), 1);
  // The object fetched before removal still refers to a.txt, even though a.txt has left the pane.
  EXPECT_EQ(Text(Get(*first.Dispatch(), u"FileName")), (temp_ / "a.txt").string());
  // b.txt has moved up to position 1.
  EXPECT_EQ(Text(Get(*Get(*items, u"Item", {com::Variant(1)}).Dispatch(), u"FileName")),
            (temp_ / "b.txt").string());
}

TEST_F(UploadItemsTest, ItemPropertiesReadAndWriteTheRecord) {
  probe_.Set(u"PaneLayout", u"OnePane");
  const fs::path huge = temp_ / "huge.bin";
  testsupport::WriteFile(huge, "");
  // The size is 5 × 2^30 + 10 = 5368709130 bytes, which does not fit in 32 bits.
  fs::resize_file(huge, (std::uint64_t{5} << 30) + 10);
  List().AddFiles(std::vector<fs::path>{huge});
  auto item = Get(*Collection(), u"Item", {com::Variant(1)}).Dispatch();

  // FileSize reports the low 32 bits: 5368709130 − 4294967296 = 1073741834.
  EXPECT_EQ(Get(*item, u"FileSize").I4(), 1073741834);
  EXPECT_EQ(Get(*item, u"Width").I4(), 0);
  EXPECT_EQ(Get(*item, u"FileFormat").I4(), 0);
  EXPECT_FALSE(Text(Get(*item, u"Guid")).empty());

  EXPECT_EQ(Put(*item, u"Description", com::Variant(u"a long walk")), com::S_OK);
  EXPECT_EQ(Text(Get(*item, u"Description")), "a long walk");
  // Writing Null clears the description, which then reads back as an empty string.
  EXPECT_EQ(Put(*item, u"Description", com::Variant(com::Variant::Null{})), com::S_OK);
  EXPECT_EQ(Text(Get(*item, u"Description")), "");

  // 45 is refused with S_FALSE rather than an error; 0 is accepted.
  EXPECT_EQ(Put(*item, u"Angle", com::Variant(45)), com::S_FALSE);
  EXPECT_EQ(Put(*item, u"Angle", com::Variant(0)), com::S_OK);
  // Not an image the library recognises: it cannot be turned.
  EXPECT_EQ(Put(*item, u"Angle", com::Variant(270)), com::S_FALSE);
  // The refused writes left the angle at 0.
  EXPECT_EQ(Get(*item, u"Angle").I4(), 0);

  EXPECT_EQ(Put(*item, u"Selected", com::Variant(true)), com::S_OK);
  EXPECT_EQ(Get(*item, u"Selected").Bool(), com::kVariantTrue);
  // Setting Selected raises exactly one SelectionChange event.
  EXPECT_EQ(probe_.EventsOf(EventId::SelectionChange).size(), 1u);
  EXPECT_EQ(Put(*item, u"Focused", com::Variant(true)), com::S_OK);
  EXPECT_EQ(Get(*item, u"Focused").Bool(), com::kVariantTrue);
}

TEST_F(UploadItemsTest, AnItemMadeByThePageIsNotInitialized) {
  // Made directly rather than taken from a collection, so it is tied to no file.
  auto item = com::MakeObject<UploadItem>();
  for (const auto* name : {u"FileName", u"Width", u"FileSize", u"Selected", u"Angle", u"Type"}) {
    com::HRESULT hr = com::S_OK;
    com::ExceptionInfo exception;
    Get(*item, name, {}, &hr, &exception);
    // Every property read fails the same way: DISP_E_EXCEPTION, carrying E_FAIL and the message.
    EXPECT_EQ(hr, com::DISP_E_EXCEPTION) << com::Utf16ToUtf8(name);
    EXPECT_EQ(exception.code, com::E_FAIL);
    EXPECT_EQ(com::Utf16ToUtf8(exception.description), "The item is not initialized.");
  }
  std::int32_t width = 0;
  // A typed call returns a bare E_FAIL and leaves an error record for TakeErrorInfo, tagged with
  // the IUploadItem interface id.
  EXPECT_EQ(item->GetInteger(IUploadItem::kWidth, &width), com::E_FAIL);
  const auto record = com::TakeErrorInfo();
  ASSERT_TRUE(record);
  EXPECT_EQ(com::Utf16ToUtf8(record->description), "The item is not initialized.");
  EXPECT_EQ(record->iid, IUploadItem::Iid());
  EXPECT_EQ(item->PutAngle(90), com::E_FAIL);
}

}  // namespace
}  // namespace Sendora
