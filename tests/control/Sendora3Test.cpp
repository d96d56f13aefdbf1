/*
 * Tests Sendora3 through its typed accessors and its automation entry points, Invoke and
 * GetIDsOfNames. The fixture creates a control for each test and wraps one-argument property puts
 * and gets by DISPID. The cases cover null result pointers, coercion on typed writes, automation
 * conversion of Variant arguments, and refusal of calls that name no property or pass the wrong
 * argument count. They also cover case-insensitive name lookup, the exposed interfaces and the
 * texts an upload takes from the property store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/Sendora3.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

using P = PropertyId;

class Sendora3Test : public ::testing::Test {
 protected:
  com::ComPtr<Sendora3> control = com::MakeObject<Sendora3>();

  // Wraps the value as the single argument of a property put and returns Invoke's HRESULT, so
  // failing puts can be checked.
  com::HRESULT Put(com::DISPID id, com::Variant value) {
    com::Variant args[] = {std::move(value)};
    return control->Invoke(id, com::DISPATCH_PROPERTYPUT, args, nullptr, nullptr);
  }
  com::Variant Get(com::DISPID id) {
    com::Variant result;
    // A get is expected to succeed, and its result is returned for comparison.
    EXPECT_EQ(control->Invoke(id, com::DISPATCH_PROPERTYGET, {}, &result, nullptr), com::S_OK);
    return result;
  }
};

// A null out pointer gives E_POINTER for every property except the first ten colours, which give
// E_INVALIDARG. Collection properties have no typed getter and are skipped.
TEST_F(Sendora3Test, NullResultPointersGiveEPointerExceptForTheFirstTenColours) {
  int invalidArg = 0;
  for (const auto& info : PropertyTable()) {
    com::HRESULT hr = com::S_OK;
    switch (info.kind) {
      case PropertyKind::Boolean:
        hr = control->GetBoolean(info.id, nullptr);
        break;
      case PropertyKind::Integer:
      case PropertyKind::ReadOnlyInteger:
        hr = control->GetInteger(info.id, nullptr);
        break;
      case PropertyKind::Collection:
        continue;
      default:
        hr = control->GetText(info.id, nullptr);
        break;
    }
    // The range test relies on the ten colours being consecutive in PropertyId order, from
    // BackgroundColor to EditDescriptionTextColor.
    const bool firstTen = info.id >= P::BackgroundColor && info.id <= P::EditDescriptionTextColor;
    EXPECT_EQ(hr, firstTen ? com::E_INVALIDARG : com::E_POINTER) << com::Utf16ToUtf8(info.name);
    invalidArg += firstTen;
  }
  EXPECT_EQ(invalidArg, 10);
}

// Typed puts return S_OK even when the value is coerced or ignored, as with Version. Only an
// exchange type that does not match the property's kind, or an id with no property, fails.
TEST_F(Sendora3Test, TypedOperationsCoerceAndNeverFail) {
  EXPECT_EQ(control->PutText(P::PaneBackgroundColor, com::Bstr(u"#FFFFFF")), com::S_OK);
  com::Bstr text;
  EXPECT_EQ(control->GetText(P::PaneBackgroundColor, &text), com::S_OK);
  EXPECT_EQ(text.Text(), u"White");
  // The returned string is a real BSTR, not a null one.
  EXPECT_FALSE(text.IsNull());

  EXPECT_EQ(control->PutInteger(P::PreviewThumbnailSize, 401), com::S_OK);
  std::int32_t number = 0;
  EXPECT_EQ(control->GetInteger(P::PreviewThumbnailSize, &number), com::S_OK);
  EXPECT_EQ(number, 400);

  EXPECT_EQ(control->PutText(P::Version, com::Bstr(u"1")), com::S_OK);
  EXPECT_EQ(control->GetText(P::Version, &text), com::S_OK);
  EXPECT_EQ(text.Text(), u"3, 5, 204, 0");

  com::VariantBool flag = 0;
  EXPECT_EQ(control->PutBoolean(P::SilentMode, com::kVariantTrue), com::S_OK);
  EXPECT_EQ(control->GetBoolean(P::SilentMode, &flag), com::S_OK);
  EXPECT_EQ(flag, com::kVariantTrue);

  // The wrong exchange type for a property is a caller's mistake.
  EXPECT_EQ(control->PutInteger(P::BackgroundColor, 1), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(control->GetBoolean(P::Padding, &flag), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(control->GetText(static_cast<PropertyId>(5000), &text), com::DISP_E_TYPEMISMATCH);
}

TEST_F(Sendora3Test, InvokeByDispidConvertsArgumentsLikeAutomation) {
  EXPECT_EQ(Put(1, com::Variant(u"#C3DAF9")), com::S_OK);
  EXPECT_EQ(Get(1), com::Variant(u"#c3daf9"));
  EXPECT_EQ(Put(1, com::Variant(com::Bstr())), com::S_OK);  // a null string
  EXPECT_EQ(Get(1), com::Variant(u"Black"));

  // Text is converted to an integer before the Padding rule applies, so "501" becomes 5. -3.4
  // converts to -3 and is then stored as 0.
  EXPECT_EQ(Put(29, com::Variant(u"501")), com::S_OK);  // Padding given as text
  EXPECT_EQ(Get(29), com::Variant(std::int32_t{5}));
  EXPECT_EQ(Put(29, com::Variant(-3.4)), com::S_OK);
  EXPECT_EQ(Get(29), com::Variant(std::int32_t{0}));
  // An argument that cannot convert fails the call and leaves the stored value unchanged.
  EXPECT_EQ(Put(29, com::Variant(u"wide")), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Get(29), com::Variant(std::int32_t{0}));

  EXPECT_EQ(Put(25, com::Variant(std::int32_t{3})), com::S_OK);  // FolderView from a number
  EXPECT_EQ(Get(25), com::Variant(u"3"));

  // Any non-zero integer converts to true, and the text "false" converts to false.
  EXPECT_EQ(Put(44, com::Variant(std::int32_t{5})), com::S_OK);  // SilentMode
  EXPECT_EQ(Get(44), com::Variant(true));
  EXPECT_EQ(Put(44, com::Variant(u"false")), com::S_OK);
  EXPECT_EQ(Get(44), com::Variant(false));

  EXPECT_EQ(Put(56, com::Variant(std::int32_t{1})), com::S_OK);  // Version
  EXPECT_EQ(Get(56), com::Variant(u"3, 5, 204, 0"));

  // PaneLayout (312) and Layout (24) are one value.
  EXPECT_EQ(Put(312, com::Variant(u"OneTime")), com::S_OK);
  EXPECT_EQ(Get(24), com::Variant(u"1"));
}

// Refused with distinct errors: an unknown DISPID, a plain method call, two arguments for a
// property, and a put on the UploadItems collection.
TEST_F(Sendora3Test, InvokeRejectsWhatIsNoProperty) {
  com::Variant result;
  com::Variant two[] = {com::Variant(u"a"), com::Variant(u"b")};
  EXPECT_EQ(control->Invoke(1000, com::DISPATCH_PROPERTYGET, {}, &result, nullptr),
            com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(control->Invoke(614, com::DISPATCH_METHOD, {}, &result, nullptr),
            com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(control->Invoke(1, com::DISPATCH_PROPERTYPUT, two, nullptr, nullptr),
            com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(control->Invoke(1, com::DISPATCH_PROPERTYGET, two, &result, nullptr),
            com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Put(210, com::Variant(std::int32_t{1})), com::DISP_E_MEMBERNOTFOUND);  // UploadItems
  // Null is the null text, which a colour stores as its own null value; a number has none.
  EXPECT_EQ(Put(1, com::Variant(com::Variant::Null{})), com::S_OK);
  // Null converts to the null text for a colour, but it has no integer form for Padding.
  EXPECT_EQ(Put(29, com::Variant(com::Variant::Null{})), com::DISP_E_TYPEMISMATCH);  // Padding
  // A get without a place for the result still succeeds, as automation allows.
  EXPECT_EQ(
      control->Invoke(1, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, {}, nullptr, nullptr),
      com::S_OK);
}

// Name lookup ignores case but not spacing. An unknown name yields DISPID_UNKNOWN and
// DISP_E_UNKNOWNNAME.
TEST_F(Sendora3Test, GetIDsOfNamesIgnoresCase) {
  struct Case {
    std::u16string_view name;
    com::DISPID id;
    com::HRESULT hr;
  } cases[] = {
      {u"BackgroundColor", 1, com::S_OK},
      {u"backgroundcolor", 1, com::S_OK},
      {u"PANELAYOUT", 312, com::S_OK},
      {u"listkilobytestext", 316, com::S_OK},
      {u"QualityMeterFormats", 196, com::S_OK},
      {u"UploadItems", 210, com::S_OK},
      {u"NoSuchProperty", com::DISPID_UNKNOWN, com::DISP_E_UNKNOWNNAME},
      {u"Background Color", com::DISPID_UNKNOWN, com::DISP_E_UNKNOWNNAME},
  };
  for (const auto& c : cases) {
    const std::u16string_view names[] = {c.name};
    com::DISPID ids[1] = {0};
    EXPECT_EQ(control->GetIDsOfNames(names, ids), c.hr) << com::Utf16ToUtf8(c.name);
    EXPECT_EQ(ids[0], c.id) << com::Utf16ToUtf8(c.name);
  }
  const std::u16string_view withArgument[] = {u"Padding", u"value"};
  com::DISPID ids[2] = {0, 0};
  // Names after the first are treated as argument names. None of them exist, so the call fails,
  // yet the property name is still resolved to 29.
  EXPECT_EQ(control->GetIDsOfNames(withArgument, ids), com::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 29);
  EXPECT_EQ(ids[1], com::DISPID_UNKNOWN);
}

TEST_F(Sendora3Test, ReachableThroughItsInterfaces) {
  auto dispatch = control.As<com::IDispatch>();
  auto scripting = control.As<ISendora3>();
  auto persist = control.As<com::IPersistPropertyBag>();
  ASSERT_TRUE(dispatch && scripting && persist);
  com::Variant result;
  // Reading through the IDispatch interface reaches the same property store, where DISPID 23 reads
  // its default of 96.
  EXPECT_EQ(dispatch->Invoke(23, com::DISPATCH_PROPERTYGET, {}, &result, nullptr), com::S_OK);
  EXPECT_EQ(result, com::Variant(std::int32_t{96}));
}

// Each text an upload shows (progress lines, failure messages) comes from its own property:
// every one is set to its own name, and the settings an upload takes hold the names in the
// order of their fields.
TEST_F(Sendora3Test, AnUploadTakesEachTextFromItsOwnProperty) {
  // Each name here is a text property, and each is set to its own name, so a field holding the
  // wrong text is easy to spot.
  const std::vector<std::u16string> names = {
      u"ProgressDialogPreparingDataText",
      u"ProgressDialogWaitingForResponseFromServerText",
      u"ProgressDialogSentText",
      u"ProgressDialogWaitingForRetryText",
      u"ProgressDialogEstimatedTimeText",
      u"MessageUploadCancelledText",
      u"MessageNoInternetSessionWasEstablishedText",
      u"MessageCannotConnectToInternetText",
      u"MessageServerNotFoundText",
      u"MessageUploadFailedText",
      u"MessageUserSpecifiedTimeoutHasExpiredText",
      u"MessageRedirectText",
      u"MessageUnexpectedErrorText",
  };
  for (const std::u16string& name : names) {
    const PropertyInfo* info = FindProperty(name);
    ASSERT_NE(info, nullptr) << com::Utf16ToUtf8(name);
    // Writes go straight to the record, not through Invoke.
    control->Properties().PutText(info->id, com::Bstr(name));
  }
  // ReadUploadSettings takes the texts into the progress and failure groups. The check below lists
  // their fields in the same order as names.
  const upload::UploadSettings settings = control->ReadUploadSettings();
  const upload::ProgressTexts& progress = settings.progress;
  const upload::FailureTexts& failures = settings.failures;
  EXPECT_EQ(
      std::vector<std::u16string>(
          {progress.preparingData, progress.waitingForResponse, progress.sent,
           progress.waitingForRetry, progress.estimatedTime, failures.cancelled,
           failures.noInternetSession, failures.cannotConnect, failures.serverNotFound,
           failures.uploadFailed, failures.timeOutExpired, failures.redirect, failures.unexpected}),
      names);
}

}  // namespace
}  // namespace Sendora
