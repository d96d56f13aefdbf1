// The two companion controls, made from their tags and driven by page script.
#include "control/IControlSite.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchSink.h"
#include "platform/com/ObjectSafety.h"
#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

using CompanionControlsTest = PageFixture;

// The tests expect errorOf to give these signed values, in the decimal form QString::number
// prints.
constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0x80004003);

// The first Eval shows the values loaded from the tag's parameters. In the cases, out-of-range
// indexes read back as 1, views are stored as number strings, and an over-long Guid reads as
// empty. An empty parent name reads back as Sendora, an unknown colour as White and null as Black.
TEST_F(CompanionControlsTest, TheThumbnailControlLoadsItsParametersAndCoercesItsProperties) {
  ASSERT_TRUE(Open("companions.html", 3));
  EXPECT_EQ(Eval("[First.ParentControlName, First.Index, First.Guid, First.View, "
                 "First.BackgroundColor]"),
            R"(["Uploader",-1,"","1","White"])");
  struct Case {
    const char* write;
    const char* read;
    const char* expected;
  };
  const Case cases[] = {
      {"First.Index = 0", "First.Index", "1"},
      {"First.Index = 7", "First.Index", "7"},
      {"First.Index = 100001", "First.Index", "1"},
      {"First.View = 'Details'", "First.View", "\"3\""},
      {"First.View = 'Tiles'", "First.View", "\"0\""},
      {"First.Guid = 'x'.repeat(100)", "First.Guid", "\"\""},
      {"First.Guid = '{1234}'", "First.Guid", "\"{1234}\""},
      {"First.ParentControlName = ''", "First.ParentControlName", "\"Sendora\""},
      {"First.BackgroundColor = 'no colour'", "First.BackgroundColor", "\"White\""},
      {"First.BackgroundColor = null", "First.BackgroundColor", "\"Black\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    // A comma expression yields its last operand, so only the read's JSON form is compared, which
    // is why strings carry quotes and Index does not.
    EXPECT_EQ(Eval(QStringLiteral("(%1, %2)").arg(c.write, c.read)), c.expected);
  }
}

// A refused write reports its error to script and leaves the old value, here a Padding of 3 and
// the navigator name Pictures.
TEST_F(CompanionControlsTest, TheComboRefusesANegativePaddingAndANullNavigatorName) {
  ASSERT_TRUE(Open("companions.html", 3));
  EXPECT_EQ(Eval("[Folders.AdditionalFolderNavigator, Folders.Padding, Folders.BackgroundColor]"),
            R"(["Pictures",3,"White"])");
  EXPECT_EQ(Eval("errorOf(() => { Folders.Padding = -1; })"), QString::number(kInvalidArgument));
  EXPECT_EQ(Eval("Folders.Padding"), "3");
  // 501 is not refused; it reads back as 5.
  EXPECT_EQ(Eval("(Folders.Padding = 501, Folders.Padding)"), "5");
  EXPECT_EQ(Eval("errorOf(() => { Folders.AdditionalFolderNavigator = null; })"),
            QString::number(kNullPointer));
  EXPECT_EQ(Eval("Folders.AdditionalFolderNavigator"), "\"Pictures\"");
  // Any length is stored.
  EXPECT_EQ(Eval("(Folders.AdditionalFolderNavigator = 'n'.repeat(300),"
                 " Folders.AdditionalFolderNavigator.length)"),
            "300");
}

// Both companions declare themselves safe for the page's script and data, as the main control
// does, and offer their (eventless) event interface to the host that connects to it.
TEST_F(CompanionControlsTest, CompanionsAreSafeForScriptingAndOfferTheirEventInterface) {
  ASSERT_TRUE(Open("companions.html", 3));
  for (const char* name : {"Folders", "First"}) {
    SCOPED_TRACE(name);
    const page::PageControl* control = host_->Document()->FindControl(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr);
    const auto safety = control->Object().As<com::IObjectSafety>();
    ASSERT_TRUE(safety);
    std::uint32_t supported = 0;
    // enabled starts at 9 so the later check for 0 shows the call wrote it.
    std::uint32_t enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(com::IDispatch::Iid(), &supported, &enabled),
              com::S_OK);
    // Before any set, 3 is supported and nothing is enabled. Asking for 4, which lies outside the
    // supported 3, is refused with E_FAIL, while enabling 1 under mask 3 succeeds and reads back.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(com::IDispatch::Iid(), 4, 4), com::E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(com::IDispatch::Iid(), 3, 1), com::S_OK);
    safety->GetInterfaceSafetyOptions(com::IDispatch::Iid(), &supported, &enabled);
    EXPECT_EQ(enabled, 1u);
    // An interface id the controls do not implement: setting it is refused, getting it fails, and
    // the get leaves supported at 0.
    const com::Guid foreign = com::ParseGuidLiteral("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(foreign, 1, 1), com::E_NOINTERFACE);
    EXPECT_TRUE(com::Failed(safety->GetInterfaceSafetyOptions(foreign, &supported, &enabled)));
    EXPECT_EQ(supported, 0u);

    // The connection point is looked up by the id the control reports, and it must answer with
    // that same id.
    com::Guid events;
    ASSERT_EQ(control->Object().As<Sendora::IEmbeddedControl>()->GetEventInterface(&events),
              com::S_OK);
    const auto container = control->Object().As<com::IConnectionPointContainer>();
    ASSERT_TRUE(container);
    com::IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(events, &point), com::S_OK);
    const auto owned = com::ComPtr<com::IConnectionPoint>::Adopt(point);
    com::Guid answered;
    owned->GetConnectionInterface(&answered);
    EXPECT_EQ(answered, events);
    // The sink returns S_OK for every call. Since no events come, only Advise and Unadvise with
    // the returned cookie are checked.
    auto sink = com::MakeObject<com::DispatchSink>(
        [](com::DISPID, std::span<com::Variant>, com::Variant*) { return com::S_OK; });
    std::uint32_t cookie = 0;
    EXPECT_EQ(owned->Advise(static_cast<com::IDispatch*>(sink.Get()), &cookie), com::S_OK);
    EXPECT_EQ(owned->Unadvise(cookie), com::S_OK);
    // An id other than the event interface finds no connection point.
    EXPECT_EQ(container->FindConnectionPoint(foreign, &point), com::CONNECT_E_NOCONNECTION);
  }
}

}  // namespace
}  // namespace pagetest
