// The folder combo's drop-down list, built from the real namespace, and when it is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "control/FolderComboList.h"
#include "control/Sendora3Combo.h"
#include "platform/shell/ShellFolder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Sendora::FolderComboEntry;
using Sendora::FolderComboList;

// Turns a real path into the shell location the list is built from. If parsing fails, the test is
// marked failed and an empty Pidl is used, which the desktop test below passes as the desktop.
selection::ItemPathInfo LocationOf(const fs::path& folder) {
  const auto pidl = shell::ShellFolder::ParseDisplayName(folder.u16string());
  EXPECT_TRUE(pidl.has_value()) << folder;
  return selection::ItemPathInfo::FromPidl(pidl.value_or(shell::Pidl()));
}

// Returns the index of the first entry whose display name equals name, or -1 if there is none. The
// scan is linear, so a later entry with the same name is never returned.
int IndexOf(const FolderComboList& list, std::u16string_view name) {
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].location.GetDisplayName() == name) return static_cast<int>(i);
  }
  return -1;
}

// What the control last put into its window.
class RecordedWindow final : public Sendora::IFolderComboWindow {
 public:
  // Keeps a copy of each fill and counts the fills, so a test can tell whether the control rebuilt
  // the list or reused it.
  void SetEntries(const std::vector<FolderComboEntry>& entries, int selected) override {
    ++fills;
    shown = entries;
    this->selected = selected;
  }
  // Layout and painting do nothing here, since only the entries and the selection are checked.
  void ApplyLayout() override {}
  void Repaint() override {}

  int fills = 0;
  std::vector<FolderComboEntry> shown;
  int selected = -1;
};

class FolderComboListTest : public ::testing::Test {
 protected:
  // a/b is the folder that is shown. a/beside is its sibling, present so the test can check that
  // folders beside the way down are left out.
  void SetUp() override {
    fs::create_directories(folder_ / "a" / "b");
    fs::create_directories(folder_ / "a" / "beside");
  }
  testsupport::TempFolder folder_;
};

TEST_F(FolderComboListTest, ListsTheDesktopItsEntriesComputerAndTheWayDownToTheFolder) {
  const FolderComboList list = FolderComboList::Build(LocationOf(folder_ / "a" / "b"));
  ASSERT_GT(list.entries.size(), 4u);
  EXPECT_TRUE(list.entries[0].location.GetPidl().IsDesktop());
  EXPECT_EQ(list.entries[0].indent, 0);
  // Computer must come after the desktop, one level in.
  const int computer = IndexOf(list, u"Computer");
  ASSERT_GT(computer, 0);
  EXPECT_EQ(list.entries[computer].indent, 1);
  // Everything directly in Computer, one level further in.
  const auto volumes =
      shell::ShellFolder::Enumerate(list.entries[computer].location.GetPidl(),
                                    shell::SHCONTF_FOLDERS | shell::SHCONTF_INCLUDEHIDDEN);
  // Each folder directly in Computer, hidden ones included, is looked up by Pidl and must sit at
  // indent 2.
  for (const auto& volume : volumes) {
    const auto found = std::find_if(
        list.entries.begin(), list.entries.end(),
        [&](const FolderComboEntry& entry) { return entry.location.GetPidl() == volume.pidl; });
    ASSERT_NE(found, list.entries.end()) << volume.path;
    EXPECT_EQ(found->indent, 2) << volume.path;
  }
  // The way down ends at the folder, chosen, each level one step further in; what lies
  // beside the way is left out.
  ASSERT_GE(list.selected, 2);
  // selected is at least 2 because the desktop and Computer come first. The entry just before it
  // must be its parent a, one level shallower.
  const auto& chosen = list.entries[list.selected];
  EXPECT_EQ(chosen.location.GetDisplayName(), u"b");
  EXPECT_EQ(list.entries[list.selected - 1].location.GetDisplayName(), u"a");
  EXPECT_EQ(list.entries[list.selected - 1].indent + 1, chosen.indent);
  EXPECT_EQ(IndexOf(list, u"beside"), -1);
}

TEST_F(FolderComboListTest, TheDesktopItselfIsTheFirstEntryChosen) {
  const FolderComboList list = FolderComboList::Build(selection::ItemPathInfo::FromPidl({}));
  // With the desktop itself chosen, no other entry is at indent 0.
  EXPECT_EQ(list.selected, 0);
  for (std::size_t i = 1; i < list.entries.size(); ++i) EXPECT_GE(list.entries[i].indent, 1);
}

TEST_F(FolderComboListTest, TheListIsBuiltOncePerFolderAndCollapsesToTheFolderShown) {
  // The control is driven through the recording window. ShowLocation fills the window with the
  // shown folder alone, and only OnDropDown asks for the full list.
  auto combo = com::MakeObject<Sendora::Sendora3Combo>();
  RecordedWindow window;
  combo->AttachWindow(&window);
  const selection::ItemPathInfo b = LocationOf(folder_ / "a" / "b");
  combo->ShowLocation(b);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.selected, 0);

  combo->OnDropDown();
  // Closing on the entry already chosen and opening again must not fill the window a second time,
  // because the built list is kept for the same folder.
  const int afterFirst = window.fills;
  EXPECT_GT(window.shown.size(), 1u);
  combo->OnCloseUp(window.selected);
  combo->OnDropDown();
  EXPECT_EQ(window.fills, afterFirst);

  // Closing on another entry shows it alone; away and back, the list is built again.
  combo->OnCloseUp(IndexOf({window.shown, -1}, u"a"));
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0].location.GetDisplayName(), u"a");
  // Once another folder has been shown, the kept list no longer applies. The next drop-down
  // rebuilds it with b chosen.
  combo->ShowLocation(b);
  combo->OnDropDown();
  EXPECT_GT(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[window.selected].location.GetDisplayName(), u"b");
  // Detaches the window before it goes out of scope, so the control keeps no pointer to it.
  combo->AttachWindow(nullptr);
}

}  // namespace
