#include <QIcon>
#include <QImage>
#include <filesystem>

#include "control/MethodTable.h"
#include "platform/com/Unicode.h"
#include "platform/registry/RegistryHive.h"
#include "platform/shell/ShellFolder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/FolderTree.h"

namespace shell {
// Failures name the items of a list.
inline void PrintTo(const Pidl& pidl, std::ostream* out) {
  *out << "[";
  for (const std::string& name : pidl.ItemNames()) *out << " \"" << name << "\"";
  *out << " ]";
}
}  // namespace shell

namespace uitest {
namespace {

namespace fs = std::filesystem;
using Kind = selection::UploadList::PaneKind;
using shell::Pidl;
using testsupport::WriteFile;

// The control's window with the real tree beside placeholder list panes, in a temporary home.
class FolderTreeTest : public WindowFixture {
 protected:
  ui::ControlWindow& OpenWithTree() { return Open(700, 500, ui::PaneFactory::Standard()); }
  ui::FolderTree* Tree() {
    return dynamic_cast<ui::FolderTree*>(window_->ChildWidget(Child::Tree));
  }
  ui::FolderTreeModel& Model() { return Tree()->Model(); }

  std::vector<std::string> NamesUnder(const QModelIndex& index) {
    std::vector<std::string> names;
    for (int row = 0; row < Model().rowCount(index); ++row) {
      names.push_back(Model().index(row, 0, index).data().toString().toStdString());
    }
    return names;
  }
  QModelIndex ChildNamed(const QModelIndex& parent, const std::string& name) {
    for (int row = 0; row < Model().rowCount(parent); ++row) {
      const QModelIndex child = Model().index(row, 0, parent);
      if (child.data().toString().toStdString() == name) return child;
    }
    return {};
  }
  QModelIndex Desktop() { return Model().DesktopIndex(); }
  void Click(const QModelIndex& index) {
    Tree()->scrollTo(index);
    // On the item's icon: a long name may reach beyond the pane's right edge.
    const QRect item = Tree()->visualRect(index);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                      QPoint(item.left() + 8, item.center().y()));
  }
  bool GoToPath(const fs::path& folder) { return GoTo(com::Utf8ToUtf16(folder.string())); }
  Pidl Current() { return control_->Navigator().Current()->GetPidl(); }
  Pidl Chosen() { return Model().PidlOf(Tree()->currentIndex()); }
  std::vector<std::string> FolderPaneNames() {
    std::vector<std::string> names;
    for (const auto& item : control_->UploadList().GetPane(Kind::Folder).Items()) {
      names.push_back(item->GetPath().filename().string());
    }
    return names;
  }
};

TEST_F(FolderTreeTest, TheDesktopIsOpenWithItsPlacesAndOnlyFoldersHoldingFoldersAreMarked) {
  fs::create_directories(home_.Home() / "Desktop" / "Empty");
  fs::create_directories(home_.Home() / "Desktop" / "Full" / "inner");
  fs::create_directories(home_.Home() / "Desktop" / "Emptied" / "gone");
  OpenWithTree();
  ASSERT_NE(Tree(), nullptr);
  EXPECT_EQ(Desktop().data().toString(), QStringLiteral("Desktop"));
  EXPECT_TRUE(Tree()->isExpanded(Desktop()));
  EXPECT_EQ(NamesUnder(Desktop()),
            (std::vector<std::string>{"Emptied", "Empty", "Full", "Home", "Documents", "Computer",
                                      "Network", "Trash"}));
  EXPECT_EQ(Tree()->currentIndex(), Desktop());
  EXPECT_FALSE(Model().hasChildren(ChildNamed(Desktop(), "Empty")));
  EXPECT_TRUE(Model().hasChildren(ChildNamed(Desktop(), "Full")));
  // Virtual items are marked without being read.
  EXPECT_TRUE(Model().hasChildren(ChildNamed(Desktop(), "Computer")));
  EXPECT_TRUE(Model().hasChildren(ChildNamed(Desktop(), "Network")));
  // An item whose folders went before it was opened loses its mark when it is.
  fs::remove(home_.Home() / "Desktop" / "Emptied" / "gone");
  const QModelIndex emptied = ChildNamed(Desktop(), "Emptied");
  Tree()->expand(emptied);
  EXPECT_EQ(Model().rowCount(emptied), 0);
  EXPECT_FALSE(Model().hasChildren(emptied));
  // Every item has a picture from the icon theme, and an open folder shows another one.
  const QModelIndex full = ChildNamed(Desktop(), "Full");
  for (const QModelIndex& index : {Desktop(), ChildNamed(Desktop(), "Computer"), full}) {
    EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull())
        << index.data().toString().toStdString();
  }
  const qint64 closed = full.data(Qt::DecorationRole).value<QIcon>().cacheKey();
  Tree()->expand(full);
  EXPECT_NE(full.data(Qt::DecorationRole).value<QIcon>().cacheKey(), closed);
}

TEST_F(FolderTreeTest, NavigatingFromScriptChoosesTheItemAndOpensItsParents) {
  const fs::path photos = home_.Home() / "Documents" / "Photos";
  fs::create_directories(photos / "2024");
  OpenWithTree();
  ASSERT_TRUE(GoTo(u"3"));
  EXPECT_EQ(Chosen(), Pidl::FromNames({"Documents"}));
  // A path reached through "Computer": every level down to it is opened.
  ASSERT_TRUE(GoToPath(photos));
  EXPECT_EQ(Chosen(), Pidl::FromPath(photos));
  EXPECT_TRUE(Tree()->DoesPidlExpanded(*Pidl::FromPath(photos).Parent()));
  EXPECT_TRUE(Tree()->DoesPidlExpanded(Pidl::FromNames({"Computer"})));
  EXPECT_FALSE(Tree()->DoesPidlExpanded(Pidl::FromPath(photos)));
  EXPECT_EQ(Tree()->FindShown(Pidl::FromPath(photos / "2024")), QModelIndex());
  ASSERT_TRUE(GoTo(u"Desktop"));
  EXPECT_EQ(Tree()->currentIndex(), Desktop());
  // The walk by display names: the first name stands for the desktop whatever it says; the
  // others must match exactly, letter case included, else the deepest match is chosen.
  EXPECT_TRUE(Tree()->ExpandTreeAccordingToStringPidl({u"Anything", u"Documents", u"Photos"}));
  EXPECT_EQ(Tree()->currentIndex().data().toString(), QStringLiteral("Photos"));
  EXPECT_EQ(Chosen().ItemNames().front(), "Documents");
  EXPECT_FALSE(Tree()->ExpandTreeAccordingToStringPidl({u"Desktop", u"Documents", u"photos"}));
  EXPECT_EQ(Chosen(), Pidl::FromNames({"Documents"}));
  // Following a navigation never navigates: the control is still on the desktop.
  EXPECT_EQ(Current(), Pidl());
}

TEST_F(FolderTreeTest, AClickNavigatesAndOpensTheItemUnlessTheControlIsBusy) {
  const fs::path documents = home_.Home() / "Documents";
  WriteFile(documents / "a.txt", "a");
  WriteFile(documents / "b.txt", "b");
  OpenWithTree();
  const QModelIndex folder = ChildNamed(Desktop(), "Documents");
  ASSERT_TRUE(folder.isValid());
  Click(folder);
  EXPECT_EQ(Current(), Pidl::FromNames({"Documents"}));
  EXPECT_EQ(FolderPaneNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(Tree()->isExpanded(folder));  // a mouse choice opens the item

  control_->SetBusyState(upload::BusyUploading);
  const QModelIndex home = ChildNamed(Desktop(), "Home");
  Click(home);
  QTest::keyClick(Tree(), Qt::Key_Up);
  EXPECT_EQ(Current(), Pidl::FromNames({"Documents"}));
  EXPECT_EQ(Tree()->currentIndex(), folder);
  EXPECT_EQ(Tree()->selectionModel()->selectedIndexes(), QModelIndexList{folder});
  // Script is refused the same way, and the tree stays where it was.
  EXPECT_FALSE(GoTo(u"Desktop"));
  EXPECT_EQ(Tree()->currentIndex(), folder);
  control_->SetBusyState(upload::BusyIdle);

  // The keyboard moves the choice, and the folder with it.
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Up);
  EXPECT_EQ(Current(), Pidl::FromNames({"Home"}));
  EXPECT_EQ(FolderPaneNames(), (std::vector<std::string>{}));
  // Backspace is the window's: the parent folder.
  QTest::keyClick(Tree(), Qt::Key_Backspace);
  EXPECT_EQ(Current(), Pidl());
  EXPECT_EQ(Tree()->currentIndex(), Desktop());
}

TEST_F(FolderTreeTest, CollapsingDropsTheChildrenAndOpeningReadsTheFolderAgain) {
  const fs::path documents = home_.Home() / "Documents";
  fs::create_directories(documents / "First" / "inner");
  OpenWithTree();
  ASSERT_TRUE(GoToPath(documents / "First" / "inner"));
  const QModelIndex folder = ChildNamed(Desktop(), "Documents");
  Tree()->expand(folder);
  EXPECT_EQ(NamesUnder(folder), (std::vector<std::string>{"First"}));
  fs::create_directories(documents / "Second");
  Tree()->collapse(folder);
  EXPECT_EQ(Model().rowCount(folder), 0);
  EXPECT_TRUE(Model().hasChildren(folder));
  // The chosen folder was not under it: the choice stays.
  EXPECT_EQ(Chosen(), Pidl::FromPath(documents / "First" / "inner"));
  Tree()->expand(folder);
  EXPECT_EQ(NamesUnder(folder), (std::vector<std::string>{"First", "Second"}));

  // Collapsing the parent of the chosen folder chooses the parent, as a visitor would.
  Click(ChildNamed(folder, "First"));
  ASSERT_EQ(Current(), Pidl::FromNames({"Documents", "First"}));
  Tree()->collapse(folder);
  EXPECT_EQ(Current(), Pidl::FromNames({"Documents"}));
  EXPECT_EQ(Tree()->currentIndex(), folder);
  EXPECT_EQ(Model().rowCount(folder), 0);
}

TEST_F(FolderTreeTest, DotFoldersAndTheFoldersADotHiddenFileNamesStayOutOfTheTree) {
  const fs::path documents = home_.Home() / "Documents";
  for (const char* name : {"Albums", ".cache", "Backup", "Zeta"}) {
    fs::create_directories(documents / name);
  }
  WriteFile(documents / ".hidden", "Backup\n");
  OpenWithTree();
  const QModelIndex folder = ChildNamed(Desktop(), "Documents");
  ASSERT_TRUE(folder.isValid());
  Tree()->expand(folder);
  EXPECT_EQ(NamesUnder(folder), (std::vector<std::string>{"Albums", "Zeta"}));
  // The folder pane still goes into one when asked by name.
  ASSERT_TRUE(GoToPath(documents / ".cache"));
  EXPECT_EQ(Current(), Pidl::FromPath(documents / ".cache"));
  // The tree chooses the nearest folder it shows.
  EXPECT_EQ(Chosen(), Pidl::FromPath(documents));
}

TEST_F(FolderTreeTest, AVolumeMountedWhileComputerIsOpenComesAndGoes) {
  const fs::path stick = home_.Outside() / "STICK";
  fs::create_directories(stick);
  OpenWithTree();
  const QModelIndex computer = ChildNamed(Desktop(), "Computer");
  Click(computer);
  ASSERT_TRUE(Tree()->isExpanded(computer));
  EXPECT_EQ(NamesUnder(computer), (std::vector<std::string>{"File System"}));
  WriteFile(home_.MountTableFile(),
            testsupport::TemporaryHome::MountLine(41, stick.string(), "/dev/sdz1", "vfat"));
  ASSERT_TRUE(Pump([&] { return Model().rowCount(computer) == 2; }, 5000));
  EXPECT_EQ(NamesUnder(computer), (std::vector<std::string>{"File System", "STICK"}));
  // The item that stayed keeps its state.
  const QModelIndex root = ChildNamed(computer, "File System");
  Tree()->expand(root);
  WriteFile(home_.MountTableFile(), "");
  ASSERT_TRUE(Pump([&] { return Model().rowCount(computer) == 1; }, 5000));
  EXPECT_TRUE(Tree()->isExpanded(ChildNamed(computer, "File System")));
}

// A registry file damaged by hand no longer freezes the remembered folder: it is set aside,
// and the folder the visitor clicks is where the next control opens.
TEST_F(FolderTreeTest, AFolderClickedIsRememberedThoughTheRegistryFileWasDamaged) {
  const fs::path file = registry::RegistryHive::FileOf(registry::Hive::CurrentUser);
  fs::create_directories(file.parent_path());
  WriteFile(file,
            "sendora-registry 1\n[Software\\Tarvix\\Sendora3]\n\"LastVisitedAsString\"=\"foo\"\n");
  testing::internal::CaptureStderr();
  OpenWithTree();
  Click(ChildNamed(Desktop(), "Documents"));
  ASSERT_TRUE(Pump([&] { return Current() == Pidl::FromNames({"Documents"}); }));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find(file.string()), std::string::npos) << told;
  window_.reset();

  auto next = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher_);
  ui::ControlWindow again(*next);
  again.resize(400, 300);
  again.show();
  ASSERT_TRUE(Pump([&] { return next->Navigator().Current().has_value(); }));
  EXPECT_EQ(next->Navigator().Current()->GetPidl(), Pidl::FromNames({"Documents"}));
}

TEST_F(FolderTreeTest, TheTreeAppearsWithItsWidthAndComesBackOnTheCurrentFolder) {
  OpenWithTree();
  ASSERT_TRUE(GoTo(u"3"));
  Put(u"TreePaneWidth", com::Variant(-1));
  EXPECT_EQ(Tree(), nullptr);
  Put(u"TreePaneWidth", com::Variant(150));
  ASSERT_NE(Tree(), nullptr);
  EXPECT_EQ(Chosen(), Pidl::FromNames({"Documents"}));
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  EXPECT_EQ(Tree(), nullptr);
}

TEST_F(FolderTreeTest, BackgroundAndBorderFollowTheProperties) {
  struct Case {
    const char16_t* border;
    QColor corner;  // the pixel at the tree's bottom-left corner
  };
  const QColor background(0x12, 0x34, 0x56);
  for (const Case& c : {Case{u"FixedSingle", Qt::black}, Case{u"None", background}}) {
    Put(u"TreePaneBorderStyle", com::Variant(c.border));
    Put(u"PaneBackgroundColor", com::Variant(u"#123456"));
    OpenWithTree();
    const QImage picture = Tree()->grab().toImage();
    // Below the last row the tree shows only its background.
    const QPoint empty(picture.width() / 2, picture.height() - 10);
    EXPECT_EQ(picture.pixelColor(empty), background);
    EXPECT_EQ(picture.pixelColor(0, picture.height() - 1), c.corner);
    // A change repaints with the new colour.
    Put(u"PaneBackgroundColor", com::Variant(u"#00FF00"));
    EXPECT_EQ(Tree()->grab().toImage().pixelColor(empty), QColor(Qt::green));
    window_.reset();
  }
}

}  // namespace
}  // namespace uitest
