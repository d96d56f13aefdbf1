#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>

#include "tests/ui/WindowFixture.h"
#include "ui/FilePickers.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using Kind = selection::UploadList::PaneKind;
using testsupport::WriteFile;

// AddFiles and AddFolders through the real pickers, answered as a visitor would: typing in
// the file dialog, ticking the folder dialog's box, pressing its button.
class FilePickersTest : public WindowFixture {
 protected:
  FilePickersTest() { Put(u"PaneLayout", com::Variant(u"OnePane")); }

  std::vector<std::string> Chosen(const fs::path& base) {
    std::vector<std::string> names;
    for (const auto& item : control_->UploadList().GetPane(Kind::Upload).Items()) {
      names.push_back(item->GetPath().lexically_relative(base).string());
    }
    return names;
  }
  static QString Qt(const fs::path& path) { return QString::fromStdString(path.string()); }
};

TEST_F(FilePickersTest, AddFilesTakesTheDialogsChoiceThroughTheMaskAndTheLimits) {
  const fs::path folder = home_.Outside() / "pick";
  fs::create_directories(folder);
  WriteFile(folder / "a.jpg", std::string(10, 'a'));
  WriteFile(folder / "big.jpg", std::string(5000, 'b'));
  WriteFile(folder / "c.txt", "c");
  Put(u"FileMask", com::Variant(u"*.jpg"));
  Put(u"MaxFileSize", com::Variant(1000));
  Open(700, 500);
  AnswerMessageBoxes();
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(Qt(folder));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("\"a.jpg\" \"big.jpg\" \"c.txt\""));
    QTest::keyClick(edit, ::Qt::Key_Return);
  });
  EXPECT_TRUE(Call(Sendora::MethodId::AddFiles).Bool());
  // The file outside the mask is passed over; the one over the size limit is refused aloud.
  EXPECT_EQ(Chosen(folder), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(boxes_.size(), 1u);

  // Cancelling chooses nothing and says so.
  WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(Call(Sendora::MethodId::AddFiles).Bool());
  EXPECT_EQ(Chosen(folder).size(), 1u);
}

TEST_F(FilePickersTest, AddFoldersWalksSubfoldersDepthFirstOnlyWhenTheBoxIsTicked) {
  const fs::path root = home_.Outside() / "walk";
  fs::create_directories(root / "sub" / "deeper");
  for (const fs::path& file : {root / "2.jpg", root / "1.jpg", root / "sub" / "5.jpg",
                               root / "sub" / "deeper" / "4.jpg", root / "sub" / "3.jpg"}) {
    WriteFile(file, "x");
  }
  Open(700, 500);
  const auto pick = [&](bool tick) {
    WhenShown<QFileDialog>([&, tick](QFileDialog& dialog) {
      dialog.setDirectory(Qt(root.parent_path()));
      auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->clear();
      QTest::keyClicks(edit, QStringLiteral("walk"));
      auto* box =
          dialog.findChild<QCheckBox*>(QLatin1String(ui::FilePickers::kIncludeSubfoldersName));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("Include subfolders"));
      EXPECT_FALSE(box->isChecked());  // unticked each time the dialog opens
      if (tick) QTest::mouseClick(box, ::Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      EXPECT_EQ(box->isChecked(), tick);
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      ASSERT_NE(buttons, nullptr);
      QTest::mouseClick(buttons->button(QDialogButtonBox::Open), ::Qt::LeftButton);
    });
    return Call(Sendora::MethodId::AddFolders).Bool();
  };
  ASSERT_TRUE(pick(false));
  EXPECT_EQ(Chosen(root), (std::vector<std::string>{"1.jpg", "2.jpg"}));
  ASSERT_TRUE(pick(true));
  // The two already chosen stay once; the walk takes a folder's files before its subfolders.
  EXPECT_EQ(Chosen(root), (std::vector<std::string>{"1.jpg", "2.jpg", "sub/3.jpg", "sub/5.jpg",
                                                    "sub/deeper/4.jpg"}));
}

}  // namespace
}  // namespace uitest
