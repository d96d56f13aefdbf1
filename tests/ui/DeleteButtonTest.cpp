#include <QMessageBox>
#include <filesystem>

#include "control/MethodTable.h"
#include "platform/com/Unicode.h"
#include "tests/ui/WindowFixture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using Kind = selection::UploadList::PaneKind;
using testsupport::WriteFile;

// The Delete button over a folder of the temporary home; the visitor's answer to the question
// is given by the test.
class DeleteButtonTest : public WindowFixture {
 protected:
  DeleteButtonTest() {
    fs::create_directories(folder_ / "inner");
    WriteFile(folder_ / "x.txt", "x");
    WriteFile(folder_ / "y.txt", "y");
    WriteFile(folder_ / "z.txt", "z");
    Put(u"ShowDeleteButton", com::Variant(true));
    Open(700, 500);
  }

  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (const auto& item : control_->UploadList().GetPane(Kind::Folder).Items()) {
      names.push_back(item->GetPath().filename().string());
    }
    return names;
  }
  // Highlights the named entries of the folder pane, as a click or script would.
  void Select(const std::vector<std::string>& names) {
    auto& pane = control_->UploadList().GetPane(Kind::Folder);
    for (const auto& item : pane.Items()) {
      const std::string name = item->GetPath().filename().string();
      pane.Selection().Select(*item, std::find(names.begin(), names.end(), name) != names.end());
    }
  }
  // Clicks Delete; the question that opens is recorded and answered with `answer`.
  void ClickDelete(QMessageBox::StandardButton answer) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      questions_.push_back(box->text().toStdString());
      box->button(answer)->click();
    });
    watch.start(10);
    QTest::mouseClick(Button(Child::DeleteButton), Qt::LeftButton);
  }
  fs::path Trashed(const std::string& name) {
    return home_.Home() / ".local/share/Trash/files" / name;
  }

  fs::path folder_ = home_.Home() / "Documents" / "old";
  std::vector<std::string> questions_;
};

TEST_F(DeleteButtonTest, TheChosenFilesGoToTheTrashOnlyAfterTheVisitorSaysYes) {
  ASSERT_TRUE(GoTo(com::Utf8ToUtf16(folder_.string())));
  ASSERT_EQ(Shown(), (std::vector<std::string>{"x.txt", "y.txt", "z.txt"}));
  Select({"x.txt", "z.txt"});
  ASSERT_TRUE(Button(Child::DeleteButton)->isEnabled());

  ClickDelete(QMessageBox::No);
  EXPECT_EQ(questions_, (std::vector<std::string>{"Move these 2 files to the Trash?"}));
  EXPECT_TRUE(fs::exists(folder_ / "x.txt"));
  EXPECT_TRUE(fs::exists(folder_ / "z.txt"));
  EXPECT_EQ(Shown().size(), 3u);

  ClickDelete(QMessageBox::Yes);
  EXPECT_FALSE(fs::exists(folder_ / "x.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "z.txt"));
  EXPECT_EQ(testsupport::ReadFile(Trashed("x.txt")), "x");
  EXPECT_EQ(testsupport::ReadFile(Trashed("z.txt")), "z");
  EXPECT_TRUE(fs::exists(folder_ / "y.txt"));
  // The pane follows at once, and with nothing chosen the button goes grey.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"y.txt"}));
  EXPECT_FALSE(Button(Child::DeleteButton)->isEnabled());

  Select({"y.txt"});
  ClickDelete(QMessageBox::Yes);
  EXPECT_EQ(questions_.back(), "Move \"y.txt\" to the Trash?");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(DeleteButtonTest, TheButtonIsEnabledOnlyForChosenFilesOfAFileSystemFolder) {
  fs::create_directories(Trashed("").parent_path());
  WriteFile(Trashed("old.txt"), "old");
  WriteFile(home_.Home() / "Desktop" / "note.txt", "note");
  Put(u"ShowSubfolders", com::Variant(true));
  struct Case {
    std::u16string folder;
    std::vector<std::string> chosen;
    bool enabled;
  };
  const std::u16string path = com::Utf8ToUtf16(folder_.string());
  for (const Case& c : {
           Case{path, {}, false}, Case{path, {"inner"}, false},  // a folder entry is not a file
           Case{path, {"inner", "y.txt"}, true},
           Case{u"BitBucket", {"old.txt"}, false},  // the trash itself has no folder of its own
           Case{u"Desktop", {"note.txt"}, false},   // nor has the desktop's root
       }) {
    ASSERT_TRUE(GoTo(c.folder));
    const std::vector<std::string> shown = Shown();
    for (const std::string& name : c.chosen) {
      ASSERT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
    }
    Select(c.chosen);
    EXPECT_EQ(Button(Child::DeleteButton)->isEnabled(), c.enabled)
        << com::Utf16ToUtf8(c.folder) << " " << c.chosen.size();
  }
  // A grey button does nothing when clicked.
  Select({"note.txt"});
  ClickDelete(QMessageBox::Yes);
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(fs::exists(home_.Home() / "Desktop" / "note.txt"));
}

}  // namespace
}  // namespace uitest
