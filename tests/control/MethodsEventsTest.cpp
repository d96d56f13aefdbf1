/*
 * Drives the control's scripted methods and its event connection point through a probe, which
 * calls methods by name and records the events its sink receives. The MethodsTest fixture owns a
 * temporary folder for upload files and a probe set to a single pane. The method tests cover name
 * resolution, the bounds AddField enforces, SendItem's index handling against a local receiver,
 * cancellation by a BeforeUpload answer, and the selection methods. The event tests replace the
 * probe's sink with logging sinks to check delivery order and how BeforeUpload answers combine.
 * The last test checks the object safety options.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "control/MethodTable.h"
#include "platform/com/ObjectSafety.h"
#include "tests/support/ControlProbe.h"
#include "upload/testing/Receiver.h"

namespace Sendora {
namespace {

namespace fs = std::filesystem;
using testsupport::ControlProbe;
using testsupport::ReceivedEvent;

// The dispatch id of the Progress event, used to build expected ReceivedEvent values.
constexpr auto kProgress = static_cast<com::DISPID>(EventId::Progress);

class MethodsTest : public ::testing::Test {
 protected:
  // Every test in this fixture starts with PaneLayout set to OnePane.
  MethodsTest() { probe_.Set(u"PaneLayout", u"OnePane"); }

  // Writes content to name inside the fixture's temporary folder and returns the full path.
  fs::path File(const std::string& name, const std::string& content) {
    const fs::path path = temp_ / name;
    testsupport::WriteFile(path, content);
    return path;
  }

  testsupport::TempFolder temp_;
  ControlProbe probe_;
};

TEST_F(MethodsTest, MethodNamesResolveToTheirDispatchIdsInAnyCase) {
  const std::pair<std::u16string_view, com::DISPID> expected[] = {
      {u"stop", 601},          {u"SELECTALL", 602},        {u"DeselectAll", 603},
      {u"Send", 604},          {u"Refresh", 605},          {u"GoToFolder", 606},
      {u"CanGoToFolder", 607}, {u"GoToParentFolder", 608}, {u"GoToPreviousFolder", 609},
      {u"AddFiles", 610},      {u"AddFolders", 611},       {u"addfield", 612},
      {u"SendItem", 613}};
  // Names resolve in any letter case to consecutive ids from 601 to 613. found starts at 0, so an
  // output left untouched would also fail.
  for (const auto& [name, id] : expected) {
    com::DISPID found = 0;
    const std::u16string_view names[] = {name};
    EXPECT_EQ(probe_.control->GetIDsOfNames(names, {&found, 1}), com::S_OK);
    EXPECT_EQ(found, id) << com::Utf16ToUtf8(name);
  }
  // Properties still resolve, and a method is not a property.
  com::Variant value;
  // 604 is Send. Asked for as a property read, it is refused with DISP_E_MEMBERNOTFOUND and the
  // method is not called.
  EXPECT_EQ(probe_.control->Invoke(604, com::DISPATCH_PROPERTYGET, {}, &value, nullptr),
            com::DISP_E_MEMBERNOTFOUND);
}

TEST_F(MethodsTest, AddFieldChecksItsBounds) {
  struct Case {
    com::Variant name;
    com::Variant value;
    com::HRESULT expected;
  };
  const Case cases[] = {
      {com::Variant(std::u16string(260, u'n')), com::Variant(u"v"), com::S_OK},
      {com::Variant(std::u16string(261, u'n')), com::Variant(u"v"), com::E_INVALIDARG},
      {com::Variant(com::Variant::Null{}), com::Variant(u"v"), com::E_INVALIDARG},
      {com::Variant(u"big"), com::Variant(std::u16string(150000, u'v')), com::S_OK},
      {com::Variant(u"bigger"), com::Variant(std::u16string(150001, u'v')), com::E_INVALIDARG},
      {com::Variant(u"empty"), com::Variant(com::Variant::Null{}), com::S_OK},
      {com::Variant(u"empty"), com::Variant(u"again"), com::S_OK},
  };
  // Names may be up to 260 characters and values up to 150000. One more of either, or a null name,
  // gives E_INVALIDARG. A null value is taken as empty text, and a repeated name is accepted.
  for (const Case& c : cases) EXPECT_EQ(probe_.Call(u"AddField", {c.name, c.value}), c.expected);
  EXPECT_EQ(probe_.Call(u"AddField", {com::Variant(u"only")}), com::DISP_E_BADPARAMCOUNT);

  // Only the four accepted calls left a field, kept in call order. The second "empty" sits beside
  // the first rather than replacing it.
  const auto& fields = probe_.control->Uploads().PendingFields();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].first.size(), 260u);
  EXPECT_EQ(fields[1].second.size(), 150000u);
  EXPECT_EQ(fields[2], (upload::TextField{u"empty", u""}));
  EXPECT_EQ(fields[3], (upload::TextField{u"empty", u"again"}));
}

TEST_F(MethodsTest, SendItemWithABadIndexReportsThroughProgressAndSucceeds) {
  const fs::path a = File("a.txt", "a");
  const fs::path b = File("b.txt", "b");
  probe_.control->UploadList().AddFiles(std::vector<fs::path>{a, b});
  // With two files, only 1 and 2 are valid indices. 0, -1 and 3 each produce exactly one Progress
  // ERROR event, and the call still returns S_OK.
  for (const std::int32_t index : {0, -1, 3}) {
    probe_.events.clear();
    EXPECT_EQ(probe_.Call(u"SendItem", {com::Variant(index)}), com::S_OK);
    EXPECT_EQ(probe_.events, (std::vector<ReceivedEvent>{
                                 {kProgress, {"ERROR", "0", "0", "1", "Index is out of bounds"}}}))
        << index;
  }
  // A text argument is not converted to an index.
  EXPECT_EQ(probe_.Call(u"SendItem", {com::Variant(u"two")}), com::DISP_E_TYPEMISMATCH);
}

TEST_F(MethodsTest, SendItemWithAGoodIndexSendsThatFileAlone) {
  upload::testing::ReceiverOptions options;
  options.dir = temp_ / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  // The upload action points at the local receiver's upload path.
  probe_.Set(u"Action", com::Utf8ToUtf16(receiver.BaseUrl() + "/upload"));
  probe_.Set(u"SilentMode", true);
  // The files alone: this test is about which file goes.
  probe_.Set(u"UploadThumbnail1FitMode", u"0");
  const fs::path a = File("a.txt", "first");
  const fs::path b = File("b.txt", "second");
  probe_.control->UploadList().AddFiles(std::vector<fs::path>{a, b});

  // Index 2 names b.txt, which then travels as the only file part, SourceFile_1.
  EXPECT_EQ(probe_.Call(u"SendItem", {com::Variant(2)}), com::S_OK);
  // The upload runs asynchronously. The dispatcher is pumped, for at most 30 seconds, until the
  // last Progress event is COMPLETE or ERROR.
  const auto ended = [&] {
    const auto progress = probe_.EventsOf(EventId::Progress);
    return !progress.empty() &&
           (progress.back().args[0] == "COMPLETE" || progress.back().args[0] == "ERROR");
  };
  ASSERT_TRUE(probe_.dispatcher.RunUntil(ended, std::chrono::seconds(30)));
  EXPECT_EQ(probe_.EventsOf(EventId::Progress).back().args[0], "COMPLETE");
  EXPECT_EQ(probe_.EventsOf(EventId::BeforeUpload).size(), 1u);
  const auto requests = receiver.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const upload::testing::ReceivedPart* source = requests[0].Part("SourceFile_1");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->fileName, "b.txt");
  EXPECT_EQ(requests[0].Part("SourceFile_2"), nullptr);
  // Waits for the upload to stop so that it is not still running when the receiver and the fixture
  // are destroyed.
  probe_.dispatcher.RunUntil([&] { return !probe_.control->Uploads().IsRunning(); },
                             std::chrono::seconds(5));
}

TEST_F(MethodsTest, ABeforeUploadHandlerAnsweringFalseCancelsSend) {
  probe_.control->UploadList().AddFiles(std::vector<fs::path>{File("a.txt", "a")});
  // The probe's sink answers BeforeUpload with 0, which cancels the send. Send still returns S_OK
  // and reports one Progress ERROR with code 12 and an empty message.
  probe_.beforeUploadAnswer = 0;
  EXPECT_EQ(probe_.Call(u"Send"), com::S_OK);
  EXPECT_EQ(probe_.EventsOf(EventId::BeforeUpload).size(), 1u);
  EXPECT_EQ(probe_.EventsOf(EventId::Progress),
            (std::vector<ReceivedEvent>{{kProgress, {"ERROR", "0", "0", "12", ""}}}));
  EXPECT_FALSE(probe_.control->Uploads().IsRunning());
}

TEST_F(MethodsTest, SelectAllHighlightsTheUploadPaneOnlyWhenSeveralFilesMayBeChosen) {
  probe_.control->UploadList().AddFiles(
      std::vector<fs::path>{File("a.txt", "a"), File("b.txt", "b")});
  auto& pane = probe_.control->UploadList().GetPane(selection::UploadList::PaneKind::Upload);
  EXPECT_EQ(probe_.Call(u"SelectAll"), com::S_OK);
  EXPECT_TRUE(pane.Selection().IsSelected(0) && pane.Selection().IsSelected(1));
  // SelectAll and DeselectAll each fire exactly one SelectionChange, however many items change.
  EXPECT_EQ(probe_.EventsOf(EventId::SelectionChange).size(), 1u);
  EXPECT_EQ(probe_.Call(u"DeselectAll"), com::S_OK);
  EXPECT_FALSE(pane.Selection().IsSelected(0) || pane.Selection().IsSelected(1));
  EXPECT_EQ(probe_.EventsOf(EventId::SelectionChange).size(), 2u);

  // With multiple selection turned off, SelectAll succeeds but selects nothing.
  probe_.Set(u"AllowMultipleSelection", false);
  EXPECT_EQ(probe_.Call(u"SelectAll"), com::S_OK);
  EXPECT_FALSE(pane.Selection().IsSelected(0));
  // Stop succeeds even though no upload is running.
  EXPECT_EQ(probe_.Call(u"Stop"), com::S_OK);
}

// A sink that logs which sink got which event and answers BeforeUpload with `answer`.
com::ComPtr<com::DispatchSink> LoggingSink(std::vector<std::string>& log, std::string tag,
                                           com::Variant answer = {},
                                           com::HRESULT outcome = com::S_OK) {
  // log is captured by reference, so it must outlive every call to the sink, while tag, answer and
  // outcome are copied. The answer is written only when the caller passed a result slot and the
  // answer is not empty.
  return com::MakeObject<com::DispatchSink>(
      [&log, tag, answer, outcome](com::DISPID id, std::span<com::Variant>, com::Variant* result) {
        log.push_back(tag + std::to_string(id));
        if (result && !answer.IsEmpty()) *result = answer;
        return outcome;
      });
}

TEST(EventsTest, TwoSinksReceiveEveryEventTwiceInConnectionOrder) {
  ControlProbe probe;
  std::vector<std::string> log;
  auto second = LoggingSink(log, "B");
  // second is created first, but A is advised first below, so the log shows connection order, not
  // creation order.
  auto first = LoggingSink(log, "A");
  com::ComPtr<com::IConnectionPointContainer> container =
      com::ComPtr<ISendora3>(probe.control.Get()).As<com::IConnectionPointContainer>();
  ASSERT_TRUE(container);
  com::IConnectionPoint* raw = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(ControlEvents::Iid(), &raw), com::S_OK);
  auto point = com::ComPtr<com::IConnectionPoint>::Adopt(raw);
  // Removes the probe's own sink so that only the two logging sinks record events.
  probe.control->Events().Point().Unadvise(probe.cookie);
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  ASSERT_EQ(point->Advise(static_cast<com::IDispatch*>(first.Get()), &a), com::S_OK);
  ASSERT_EQ(point->Advise(static_cast<com::IDispatch*>(second.Get()), &b), com::S_OK);

  ControlEvents& events = probe.control->Events();
  // The seven events fire in the order of their ids, 1 to 7, and each one reaches A before B.
  events.FireProgress(u"START", 0, 0, 0, u"Start");
  events.FireUploadFileCountChange();
  events.FireViewChange(1);
  events.FirePaneResize();
  events.FireSelectionChange();
  events.FireInitComplete();
  // Neither sink answers, so BeforeUpload gives -1.
  EXPECT_EQ(events.FireBeforeUpload(), -1);
  std::vector<std::string> expected;
  for (int id = 1; id <= 7; ++id) {
    expected.push_back("A" + std::to_string(id));
    expected.push_back("B" + std::to_string(id));
  }
  EXPECT_EQ(log, expected);

  EXPECT_EQ(point->Unadvise(a), com::S_OK);
  // A second Unadvise with the same cookie finds no connection.
  EXPECT_EQ(point->Unadvise(a), com::CONNECT_E_NOCONNECTION);
  log.clear();
  events.FirePaneResize();
  EXPECT_EQ(log, std::vector<std::string>{"B4"});
  // Leaves the probe holding the cookie of a connection that still exists, since its own
  // connection was removed above.
  probe.cookie = b;
}

TEST(EventsTest, TheLastSinkWithAnIntegerOrBooleanAnswerDecidesBeforeUpload) {
  struct Case {
    std::string title;
    std::vector<std::pair<com::Variant, com::HRESULT>> answers;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"no sink", {}, -1},
      {"false", {{com::Variant(false), com::S_OK}}, 0},
      {"16-bit zero", {{com::Variant(std::int16_t{0}), com::S_OK}}, 0},
      {"32-bit five", {{com::Variant(5), com::S_OK}}, 5},
      {"text is ignored", {{com::Variant(false), com::S_OK}, {com::Variant(u"0"), com::S_OK}}, 0},
      {"nothing answered", {{com::Variant(), com::S_OK}}, -1},
      {"last sink fails", {{com::Variant(false), com::S_OK}, {com::Variant(0), com::E_FAIL}}, -1},
      {"later true wins", {{com::Variant(false), com::S_OK}, {com::Variant(true), com::S_OK}}, -1},
  };
  // Every sink is called whatever earlier sinks answered, as the log size check shows. Only a
  // boolean or integer answer counts: text is skipped, and an empty answer leaves -1. True gives
  // -1, and a failing last sink gives -1 even after an earlier false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ControlEvents events;
    std::vector<std::string> log;
    std::vector<com::ComPtr<com::DispatchSink>> sinks;
    for (const auto& [answer, outcome] : c.answers) {
      sinks.push_back(LoggingSink(log, "s", answer, outcome));
      std::uint32_t cookie = 0;
      events.Point().Advise(static_cast<com::IDispatch*>(sinks.back().Get()), &cookie);
    }
    EXPECT_EQ(events.FireBeforeUpload(), c.expected);
    EXPECT_EQ(log.size(), c.answers.size());
  }
}

TEST(ObjectSafetyTest, OptionsFollowTheMaskAndUnknownInterfacesAreRefused) {
  ControlProbe probe;
  auto safety = com::ComPtr<ISendora3>(probe.control.Get()).As<com::IObjectSafety>();
  ASSERT_TRUE(safety);
  // Both outputs start at 9 so the test can see that they were written.
  std::uint32_t supported = 9;
  std::uint32_t enabled = 9;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(com::IDispatch::Iid(), nullptr, &enabled),
            com::E_POINTER);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(com::IDispatch::Iid(), &supported, &enabled),
            com::S_OK);
  // IDispatch supports options 3, and none are enabled at first.
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u);

  // A mask outside the supported options is refused with E_FAIL.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(com::IDispatch::Iid(), 4, 4), com::E_FAIL);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(com::IDispatch::Iid(), 3, 1), com::S_OK);
  // Options set through IDispatch show up through ISendora3, so both interfaces share one setting.
  safety->GetInterfaceSafetyOptions(ISendora3::Iid(), &supported, &enabled);
  EXPECT_EQ(enabled, 1u);
  // Only the masked bit changes. Enabling 2 under mask 2 keeps the 1 set earlier, giving 3.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(ISendora3::Iid(), 2, 2), com::S_OK);
  safety->GetInterfaceSafetyOptions(ISendora3::Iid(), &supported, &enabled);
  EXPECT_EQ(enabled, 3u);

  const com::Guid unknown = com::Guid::Create();
  // For an interface the control does not have, both outputs are cleared to 0 and the call fails
  // with E_NOINTERFACE.
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(unknown, &supported, &enabled), com::E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(unknown, 3, 3), com::E_NOINTERFACE);
}

}  // namespace
}  // namespace Sendora
