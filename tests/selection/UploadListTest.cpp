/*
 * Tests UploadList, the control's record of the files chosen for upload, through a ControlProbe
 * that records the events and messages the control raises. UploadListTest runs in each pane layout
 * and chooses a file either by adding it to the upload pane or, in TwoPanes, by checking it in the
 * folder pane. Cases gives one limit per entry, with the message and Progress arguments its
 * refusal must produce. UploadListBehaviourTest covers duplicate paths, counts per layout,
 * single-file mode, when count changes are reported, and selection events.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ControlProbe.h"

namespace selection {
namespace {

namespace fs = std::filesystem;
using Sendora::EventId;
using testsupport::ControlProbe;
using testsupport::ReceivedEvent;

// The Progress event id as the DISPID the probe records, so that expected events can be written as
// {id, args}.
constexpr com::DISPID kProgress = static_cast<com::DISPID>(EventId::Progress);

// A file of `size` bytes, or an image of `width` x `height` made by ImageMagick.
struct FileSpec {
  std::string name;
  std::int64_t size = 0;
  // A width above zero makes Make draw an image and ignore size.
  int width = 0;
  int height = 0;
};

// One limit check: settings applied first, files that must all pass, then one file that must be
// refused.
struct LimitCase {
  std::string title;
  std::vector<std::pair<std::u16string, com::Variant>> settings;
  std::vector<FileSpec> accepted;  // chosen first, all pass
  FileSpec refused;
  // The message with "{}" for the refused file's full path; empty when it passes.
  std::string message;
  std::vector<std::string> eventArgs;  // ProgressValue, ValueMax, Value
};

// Only the first "{}" is replaced; every message in Cases has exactly one.
std::string Filled(const std::string& text, const std::string& path) {
  std::string out = text;
  const std::size_t at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, path);
  return out;
}

// A function-local static, so the table is built once, on first use.
const std::vector<LimitCase>& Cases() {
  // The messages show how limits are written: 100000 bytes as 97 kb, 500 as 1 kb, 3000 as 2 kb.
  // Only the image bound that is set is non-zero (0x1000). In the total case ProgressValue is the
  // would-be sum, 2000 + 1500 = 3500. The width case passes a text file under image limits.
  static const std::vector<LimitCase> cases = {
      {"count",
       {{u"MaxFileCount", 2}},
       {{"a.txt", 10}, {"b.txt", 10}},
       {"c.txt", 10},
       "The file {} cannot be selected. Amount of files exceeds the limit (2 files).",
       {"3", "2", "7"}},
      {"max size",
       {{u"MaxFileSize", 100000}},
       {{"small.txt", 100000}},
       {"big.txt", 200000},
       "The file {} cannot be selected. This file size exceeds the limit (97 kb).",
       {"200000", "100000", "6"}},
      {"max size below a kilobyte",
       {{u"MaxFileSize", 500}},
       {},
       {"big.txt", 600},
       "The file {} cannot be selected. This file size exceeds the limit (1 kb).",
       {"600", "500", "6"}},
      {"min size",
       {{u"MinFileSize", 1024}},
       {{"enough.txt", 1024}},
       {"tiny.txt", 100},
       "The file {} cannot be selected. This file size exceeds the limit (1 kb).",
       {"100", "1024", "13"}},
      {"total size",
       {{u"MaxTotalFileSize", 3000}},
       {{"a.txt", 2000}},
       {"b.txt", 1500},
       "The file {} cannot be selected. Total upload data size exceeds the limit (2 kb).",
       {"3500", "3000", "8"}},
      {"height too large",
       {{u"MaxImageHeight", 1000}},
       {{"wide.png", 0, 3000, 800}},
       {"tall.png", 0, 800, 1200},
       "The image {} cannot be selected. This image dimensions (800x1200) are too large. The "
       "image should be smaller than 0x1000.",
       {"800", "1200", "9"}},
      {"width too small",
       {{u"MinImageWidth", 100}, {u"MinImageHeight", 40}},
       {{"notes.txt", 50}, {"fine.png", 0, 100, 40}},
       {"thin.png", 0, 50, 60},
       "The image {} cannot be selected. This image dimensions (50x60) are too small. The image "
       "should be larger than 100x40.",
       {"50", "60", "10"}},
  };
  return cases;
}

class UploadListTest : public ::testing::TestWithParam<const char16_t*> {
 protected:
  // facts_ is declared before probe_, so it already exists when the probe is built with its
  // address; PaneLayout is set before any test body runs.
  UploadListTest() : probe_(&facts_) { probe_.Set(u"PaneLayout", GetParam()); }

  UploadList& List() { return probe_.control->UploadList(); }
  // TwoPanes is the only layout in which choosing a file means checking it.
  bool TwoPanes() const { return std::u16string_view(GetParam()) == u"TwoPanes"; }

  // Images are white canvases made by ImageMagick convert; a failed convert fails the test but the
  // path is still returned.
  fs::path Make(const FileSpec& file) {
    const fs::path path = temp_ / file.name;
    if (file.width > 0) {
      int status = -1;
      testsupport::RunCommand("convert -size " + std::to_string(file.width) + "x" +
                                  std::to_string(file.height) + " xc:white '" + path.string() + "'",
                              &status);
      EXPECT_EQ(status, 0) << "ImageMagick convert";
    } else {
      testsupport::WriteFile(path, std::string(static_cast<std::size_t>(file.size), 'x'));
    }
    return path;
  }

  // The visitor's way of choosing a file in the layout: ticking it in TwoPanes, adding it to
  // the upload pane otherwise.
  bool Choose(const fs::path& path) {
    // AddFiles returns how many paths it added, so choosing one file succeeds only on a result of
    // 1.
    if (!TwoPanes()) return List().AddFiles({&path, 1}) == 1;
    // The file always enters the folder pane first; any limit refusal then comes from SetChecked.
    auto item = std::make_shared<PaneItem>(path);
    EXPECT_TRUE(List().InsertIntoPane(UploadList::PaneKind::Folder, item, true));
    return List().SetChecked(*item, true, false);
  }

  std::vector<ReceivedEvent> Progress() { return probe_.EventsOf(EventId::Progress); }

  testsupport::TempFolder temp_;
  testsupport::IdentifyImageFacts facts_;
  ControlProbe probe_;
};

// Each limit runs on a fresh control configured in a local probe. It is swapped into probe_ so
// that List, Choose and Progress act on it, then swapped back so that the local probe destroys it.
TEST_P(UploadListTest, EveryLimitRefusesWithItsFilledMessageAndEvent) {
  for (const LimitCase& limit : Cases()) {
    SCOPED_TRACE(limit.title);
    ControlProbe probe(&facts_);
    probe.Set(u"PaneLayout", GetParam());
    for (const auto& [name, value] : limit.settings) probe.Set(name, value);
    std::swap(probe.control, probe_.control);
    // Clears the records of the previous limit so that each case sees only its own message and
    // event.
    probe_.events.clear();
    probe_.messages.clear();
    // The swapped-in control is still attached to the local probe until its host and event sink
    // point at probe_.
    probe_.control->SetHost(&probe_);
    probe_.control->Events().Point().Advise(static_cast<com::IDispatch*>(probe_.sink.Get()),
                                            &probe_.cookie);

    for (const FileSpec& file : limit.accepted) EXPECT_TRUE(Choose(Make(file))) << file.name;
    const fs::path refused = Make(limit.refused);
    EXPECT_FALSE(Choose(refused));

    // The refused file is not counted, so the count equals the number of accepted files.
    EXPECT_EQ(List().UploadFileCount(), static_cast<std::int32_t>(limit.accepted.size()));
    EXPECT_EQ(probe_.messages, std::vector<std::string>{Filled(limit.message, refused.string())});
    // Expected Progress arguments: "ERROR", the case's three numbers, then the refused path.
    std::vector<std::string> args = {"ERROR"};
    args.insert(args.end(), limit.eventArgs.begin(), limit.eventArgs.end());
    args.push_back(refused.string());
    EXPECT_EQ(Progress(), (std::vector<ReceivedEvent>{{kProgress, args}}));

    // Detaches the host so that the control no longer reports to probe_ once it moves back.
    probe_.control->SetHost(nullptr);
    std::swap(probe.control, probe_.control);
  }
}

// Only height is limited, so 3000x800 passes, and its record is marked neither too large nor
// incorrect.
TEST_P(UploadListTest, AWideImageUnderAHeightLimitPassesAndIsNotMarked) {
  probe_.Set(u"MaxImageHeight", 1000);
  const fs::path wide = Make({"wide.png", 0, 3000, 800});
  EXPECT_TRUE(Choose(wide));
  PaneItem& item = *List().Items().front();
  EXPECT_FALSE(List().Limits().DimensionsTooLarge(item.Record()));
  EXPECT_FALSE(List().Limits().IsIncorrect(item.Record()));
  EXPECT_TRUE(Progress().empty());
}

// SilentMode suppresses only the message; args[3] is the event's Value, the same "6" that the
// max-size cases expect.
TEST_P(UploadListTest, SilentModeShowsNoMessageButStillFiresTheEvent) {
  probe_.Set(u"SilentMode", true);
  probe_.Set(u"MaxFileSize", 10);
  EXPECT_FALSE(Choose(Make({"big.txt", 20})));
  EXPECT_TRUE(probe_.messages.empty());
  ASSERT_EQ(Progress().size(), 1u);
  EXPECT_EQ(Progress()[0].args[3], "6");
}

// A missing file has no size to read. Under a size limit it is refused in every layout with no
// message and no event, although in TwoPanes it still enters the folder pane.
TEST_P(UploadListTest, AnUnreadableSizeIsRefusedWithoutMessageOrEventWhenASizeLimitIsSet) {
  probe_.Set(u"MaxTotalFileSize", 1000);
  const fs::path missing = temp_ / "gone.txt";
  if (TwoPanes()) {
    auto item = std::make_shared<PaneItem>(missing);
    List().InsertIntoPane(UploadList::PaneKind::Folder, item, true);
    EXPECT_FALSE(List().SetChecked(*item, true, false));
  } else {
    EXPECT_EQ(List().AddFiles({&missing, 1}), 0);
  }
  EXPECT_TRUE(probe_.messages.empty());
  EXPECT_TRUE(Progress().empty());
}

TEST_P(UploadListTest, FilesOfFourGigabytesAndMoreAreComparedOnAllTheirBits) {
  probe_.Set(u"MaxFileSize", 1000);
  const fs::path huge = temp_ / "huge.bin";
  testsupport::WriteFile(huge, "");
  // Sets the length to 5 GiB plus 10 bytes without writing any data, which puts the size beyond 32
  // bits.
  fs::resize_file(huge, (std::uint64_t{5} << 30) + 10);
  EXPECT_FALSE(Choose(huge));
  ASSERT_EQ(Progress().size(), 1u);
  // The event's integer cannot hold the size; it carries the largest it can.
  EXPECT_EQ(Progress()[0].args[1], "2147483647");
}

// Names each instance after its layout, converted to UTF-8 for gtest.
INSTANTIATE_TEST_SUITE_P(Layouts, UploadListTest,
                         ::testing::Values(u"OnePane", u"TwoPanes", u"ThreePanes"),
                         [](const auto& info) { return com::Utf16ToUtf8(info.param); });

// Uses a single control whose layout each test sets. File writes size bytes of 'x', and
// InFolderPane also inserts the file into the folder pane, expecting that to succeed.
class UploadListBehaviourTest : public ::testing::Test {
 protected:
  UploadList& List() { return probe_.control->UploadList(); }

  fs::path File(const std::string& name, std::size_t size = 10) {
    const fs::path path = temp_ / name;
    testsupport::WriteFile(path, std::string(size, 'x'));
    return path;
  }

  std::shared_ptr<PaneItem> InFolderPane(const std::string& name, std::size_t size = 10) {
    auto item = std::make_shared<PaneItem>(File(name, size));
    EXPECT_TRUE(List().InsertIntoPane(UploadList::PaneKind::Folder, item, true));
    return item;
  }

  // Number of UploadFileCountChange events so far; the tests compare counts taken before and after
  // a step.
  std::size_t CountChanges() { return probe_.EventsOf(EventId::UploadFileCountChange).size(); }

  testsupport::TempFolder temp_;
  ControlProbe probe_;
};

// Files 3 and 5 (200 bytes) exceed the 100-byte limit, and the other eight (50 bytes) are added,
// for a total of 400. The call shows one message, which names the first refused file, yet raises
// two Progress events and reports a single count change.
TEST_F(UploadListBehaviourTest, TenFilesWithTwoTooLargeShowOneMessageAndAddTheOtherEight) {
  probe_.Set(u"PaneLayout", u"OnePane");
  probe_.Set(u"MaxFileSize", 100);
  std::vector<fs::path> paths;
  for (int i = 1; i <= 10; ++i) {
    paths.push_back(File("f" + std::to_string(i) + ".txt", i == 3 || i == 5 ? 200 : 50));
  }
  // Called before the add, because count changes are reported only after initialisation.
  probe_.control->FinishInitialization();
  const std::size_t before = CountChanges();
  EXPECT_EQ(List().AddFiles(paths), 8);
  ASSERT_EQ(probe_.messages.size(), 1u);
  EXPECT_NE(probe_.messages[0].find(paths[2].string()), std::string::npos);
  EXPECT_EQ(probe_.EventsOf(EventId::Progress).size(), 2u);
  EXPECT_EQ(List().UploadFileCount(), 8);
  EXPECT_EQ(List().TotalFileSize(), 8 * 50);
  EXPECT_EQ(CountChanges(), before + 1);
  // Adding the same files again adds nothing and says nothing.
  probe_.messages.clear();
  EXPECT_EQ(List().AddFiles(paths), 0);
  EXPECT_EQ(List().UploadFileCount(), 8);
}

// All 1500 distinct paths are accepted in one call; the cases below then run against this full
// list.
TEST_F(UploadListBehaviourTest, AFileAlreadyInTheUploadPaneIsDroppedHoweverManyAreListed) {
  probe_.Set(u"PaneLayout", u"OnePane");
  constexpr int kFiles = 1500;
  std::vector<fs::path> paths;
  for (int i = 0; i < kFiles; ++i) paths.push_back(File("f" + std::to_string(i) + ".bin", 1));
  EXPECT_EQ(List().AddFiles(paths), kFiles);

  const fs::path fresh = File("fresh.bin", 1);
  // Built as a string so that the doubled separator survives into the path.
  const fs::path doubled =
      paths[700].parent_path().string() + "//" + paths[700].filename().string();
  const fs::path dotted = paths[701].parent_path() / "." / paths[701].filename();
  struct Case {
    std::string title;
    std::vector<fs::path> adding;
    std::int32_t added;
  };
  const Case cases[] = {
      {"all again", paths, 0},
      {"one new among old ones, twice in one call", {paths[0], fresh, paths[kFiles - 1], fresh}, 1},
      // Paths compare component by component: a doubled slash names the same file, a "."
      // component does not (the rule compares paths, it does not resolve them).
      {"a doubled slash", {doubled}, 0},
      {"a dot component", {dotted}, 1},
  };
  // Running count: each case adds its accepted files to the total.
  std::int32_t expected = kFiles;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(List().AddFiles(c.adding), c.added);
    expected += c.added;
    EXPECT_EQ(List().UploadFileCount(), expected);
  }

  // A file taken out may be added again, once; the others stay duplicates.
  const std::shared_ptr<PaneItem> middle = List().ItemAt(800);
  ASSERT_NE(middle, nullptr);
  const fs::path removed = middle->GetPath();
  EXPECT_TRUE(List().RemoveAt(800));
  // The removed path listed twice is added once, and paths[5] is still a duplicate, so the count
  // returns to its value before the removal.
  EXPECT_EQ(List().AddFiles(std::vector<fs::path>{removed, removed, paths[5]}), 1);
  EXPECT_EQ(List().UploadFileCount(), expected);
  // After the pane is emptied every file is new again.
  List().ClearPane(UploadList::PaneKind::Upload);
  EXPECT_EQ(List().AddFiles(paths), kFiles);
}

// In TwoPanes only checked files count, so the count is 2 and the total is 100 + 200 = 300, with c
// unchecked; the integer properties report the same figures. In ThreePanes the checked folder
// files do not count, and files added to the upload pane do.
TEST_F(UploadListBehaviourTest, CountsFollowTheLayout) {
  probe_.Set(u"PaneLayout", u"TwoPanes");
  auto a = InFolderPane("a.txt", 100);
  auto b = InFolderPane("b.txt", 200);
  InFolderPane("c.txt", 300);
  EXPECT_EQ(List().UploadFileCount(), 0);
  EXPECT_TRUE(List().SetChecked(*a, true, false));
  EXPECT_TRUE(List().SetChecked(*b, true, false));
  std::int32_t count = 0;
  probe_.control->GetInteger(Sendora::PropertyId::UploadFileCount, &count);
  EXPECT_EQ(count, 2);
  std::int32_t total = 0;
  probe_.control->GetInteger(Sendora::PropertyId::TotalFileSize, &total);
  EXPECT_EQ(total, 300);

  const fs::path d = File("d.txt", 1);
  const fs::path e = File("e.txt", 1);
  probe_.Set(u"PaneLayout", u"ThreePanes");
  EXPECT_EQ(List().UploadFileCount(), 0);
  List().AddFiles(std::vector<fs::path>{d, e});
  EXPECT_EQ(List().UploadFileCount(), 2);
}

// A file of the folder pane is chosen only by its check box: whatever layout it entered in,
// switching layouts neither chooses it nor forgets the visitor's choice.
TEST_F(UploadListBehaviourTest, LayoutSwitchesChooseNoFolderPaneFile) {
  // ItemAt(1) is empty while nothing is chosen and holds a once a is the only chosen file,
  // whatever files arrive under each later layout.
  probe_.Set(u"PaneLayout", u"ThreePanes");
  auto a = InFolderPane("a.txt");
  InFolderPane("b.txt");
  EXPECT_EQ(List().UploadFileCount(), 0);
  probe_.Set(u"PaneLayout", u"TwoPanes");
  EXPECT_EQ(List().UploadFileCount(), 0);
  EXPECT_EQ(List().ItemAt(1), nullptr);
  EXPECT_TRUE(List().SetChecked(*a, true, false));
  InFolderPane("c.txt");
  int late = 0;
  for (const char16_t* layout : {u"ThreePanes", u"OnePane", u"TwoPanes"}) {
    probe_.Set(u"PaneLayout", layout);
    InFolderPane("late" + std::to_string(++late) + ".txt");
  }
  EXPECT_EQ(List().ItemAt(1), a);
  EXPECT_EQ(List().UploadFileCount(), 1);
}

// With AllowMultipleSelection off, checking b unchecks a. The count stays at 1, yet the change is
// still reported once.
TEST_F(UploadListBehaviourTest, SingleFileModeReplacesTheCheckedFileAndStillReportsTheChange) {
  probe_.Set(u"PaneLayout", u"TwoPanes");
  probe_.Set(u"AllowMultipleSelection", false);
  probe_.control->FinishInitialization();
  auto a = InFolderPane("a.txt");
  auto b = InFolderPane("b.txt");
  EXPECT_TRUE(List().SetChecked(*a, true, false));
  const std::size_t before = CountChanges();
  EXPECT_TRUE(List().SetChecked(*b, true, false));
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(b->IsChecked());
  EXPECT_EQ(List().UploadFileCount(), 1);
  EXPECT_EQ(CountChanges(), before + 1);
}

// Checks made before FinishInitialization report nothing. Finishing fires InitComplete followed by
// one count change, CountChanged with an unchanged count adds none, and unchecking a adds one.
TEST_F(UploadListBehaviourTest, CountChangesAreReportedOnlyAfterInitialisationAndWhenTheyChange) {
  probe_.Set(u"PaneLayout", u"TwoPanes");
  auto a = InFolderPane("a.txt");
  EXPECT_TRUE(List().SetChecked(*a, true, false));
  EXPECT_EQ(CountChanges(), 0u);
  probe_.control->FinishInitialization();
  ASSERT_EQ(probe_.events.size(), 2u);
  EXPECT_EQ(probe_.events[0].id, static_cast<com::DISPID>(EventId::InitComplete));
  EXPECT_EQ(probe_.events[1].id, static_cast<com::DISPID>(EventId::UploadFileCountChange));
  List().CountChanged();
  EXPECT_EQ(CountChanges(), 1u);
  EXPECT_TRUE(List().SetChecked(*a, false, false));
  EXPECT_EQ(CountChanges(), 2u);
}

// A folder item cannot be checked. While uploading, SetChecked with false as its last argument is
// refused and with true is accepted; the busy state is reset at the end.
TEST_F(UploadListBehaviourTest, ChecksByTheVisitorAreRefusedWhileUploading) {
  probe_.Set(u"PaneLayout", u"TwoPanes");
  auto a = InFolderPane("a.txt");
  auto folder = std::make_shared<PaneItem>(temp_.Path(), true);
  List().InsertIntoPane(UploadList::PaneKind::Folder, folder, true);
  EXPECT_FALSE(List().SetChecked(*folder, true, true));
  probe_.control->SetBusyState(upload::BusyUploading);
  EXPECT_FALSE(List().SetChecked(*a, true, false));
  EXPECT_TRUE(List().SetChecked(*a, true, true));
  probe_.control->SetBusyState(upload::BusyIdle);
}

// The pane's selection tells whoever watches it; the count of selected files of the pane that
// holds the upload list raises SelectionChange with no window and no button refresh.
TEST_F(UploadListBehaviourTest,
       TheSelectionRaisesSelectionChangeWhenTheSelectedFilesOfTheListChange) {
  // A SelectionChange fires only when the number of selected files changes: selecting a folder
  // adds none, while a band over both files and a Ctrl band that toggles a off each add one.
  probe_.Set(u"PaneLayout", u"TwoPanes");
  auto a = InFolderPane("a.txt");
  auto b = InFolderPane("b.txt");
  auto sub = std::make_shared<PaneItem>(temp_.Path(), true);
  List().InsertIntoPane(UploadList::PaneKind::Folder, sub, true);
  PaneSelection& selection = List().GetPane(UploadList::PaneKind::Folder).Selection();
  const auto changes = [&] { return probe_.EventsOf(EventId::SelectionChange).size(); };

  selection.Select(*a, true);
  EXPECT_EQ(changes(), 1u);
  selection.Select(*sub, true);  // a folder is no file: the count stays
  EXPECT_EQ(changes(), 1u);
  selection.BeginBand(false);
  const int both[] = {0, 1};
  selection.SetBand(both);
  selection.EndBand();
  EXPECT_EQ(selection.FileCount(), 2u);
  EXPECT_EQ(changes(), 2u);
  // With Ctrl a band turns what it covers: a goes, b stays.
  selection.BeginBand(true);
  // With Ctrl held, the band toggles what it covers, so a is deselected and b keeps its selection.
  const int first[] = {0};
  selection.SetBand(first);
  selection.EndBand();
  EXPECT_FALSE(selection.IsSelected(*a));
  EXPECT_TRUE(selection.IsSelected(*b));
  EXPECT_EQ(changes(), 3u);
  // An item that leaves its pane leaves the selection, and the count follows.
  selection.SetFocus(1);
  // Removing the focused b clears it from the selection and the focus, which drops FocusedIndex to
  // -1 and fires one more change.
  EXPECT_TRUE(List().RemoveItem(UploadList::PaneKind::Folder, *b));
  EXPECT_EQ(selection.FileCount(), 0u);
  EXPECT_EQ(selection.FocusedIndex(), -1);
  EXPECT_EQ(changes(), 4u);
  EXPECT_FALSE(List().IsSelected(*b));
}

}  // namespace
}  // namespace selection
