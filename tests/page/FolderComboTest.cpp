// The folder combo beside the main control on the three-pane example page: it follows the
// control's folder and moves the control when the visitor picks another one from its list.
#include <QComboBox>
#include <QTreeView>
#include <filesystem>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

// Where the combo keeps each entry's level.
constexpr int kIndentRole = Qt::UserRole + 1;

class FolderComboTest : public PageFixture {
 protected:
  fs::path PagesDir() const override { return fs::path(SENDORA_SOURCE_DIR) / "examples"; }

  QWidget* WindowOf(const char* name) {
    const page::PageControl* control = host_->Document()->FindControl(QString::fromLatin1(name));
    return control ? control->Window() : nullptr;
  }
  QComboBox* Combo() {
    QWidget* window = WindowOf("Folders");
    return window ? window->findChild<QComboBox*>() : nullptr;
  }
  // The folder the main control's tree shows as current.
  QString TreeFolder() {
    QWidget* window = WindowOf("Uploader");
    auto* tree = window ? window->findChild<QTreeView*>() : nullptr;
    return tree ? tree->currentIndex().data().toString() : QString();
  }
  // The combo, closed, shows one entry: `folder`.
  bool ComboShows(const QString& folder) {
    return WaitFor([&] {
      QComboBox* combo = Combo();
      return combo && !combo->view()->isVisible() && combo->count() == 1 &&
             combo->currentText() == folder;
    });
  }
  QString Name(const fs::path& folder) { return QString::fromStdString(folder.filename()); }
  QString GoToFolder(const fs::path& folder) {
    return Eval(
        QStringLiteral("Uploader.GoToFolder(%1)").arg(Js(QString::fromStdString(folder.string()))));
  }
};

TEST_F(FolderComboTest, TheComboFollowsTheControlAndMovesItToTheChosenFolder) {
  const fs::path pictures = folder_ / "pictures";
  fs::create_directories(pictures);
  fs::create_directories(folder_ / "beside");
  ASSERT_TRUE(Open("three-panes.html", 3));
  // From its first folder on, the control's folder is the combo's.
  ASSERT_TRUE(WaitFor([&] { return !TreeFolder().isEmpty(); }));
  ASSERT_TRUE(ComboShows(TreeFolder()));

  ASSERT_EQ(GoToFolder(pictures), "true");
  ASSERT_TRUE(ComboShows(Name(pictures)));
  EXPECT_EQ(TreeFolder(), Name(pictures));

  // Opened, the list holds the desktop, what is on it and the way down to the folder.
  QComboBox* combo = Combo();
  QTest::mouseClick(combo, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return combo->view()->isVisible(); }));
  ASSERT_GT(combo->count(), 3);
  EXPECT_EQ(combo->itemData(0, kIndentRole).toInt(), 0);
  const int computer = combo->findText(QStringLiteral("Computer"));
  ASSERT_GE(computer, 0);
  EXPECT_EQ(combo->itemData(computer, kIndentRole).toInt(), 1);
  const int chosen = combo->currentIndex();
  ASSERT_EQ(combo->itemText(chosen), Name(pictures));
  EXPECT_EQ(combo->itemText(chosen - 1), Name(folder_.Path()));
  EXPECT_EQ(combo->itemData(chosen - 1, kIndentRole).toInt() + 1,
            combo->itemData(chosen, kIndentRole).toInt());
  // Folders beside the way down are not listed.
  EXPECT_EQ(combo->findText(QStringLiteral("beside")), -1);

  // The visitor picks the folder one level up with the keyboard: the control goes there and
  // the combo collapses to it.
  QTest::keyClick(combo->view(), Qt::Key_Up);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  ASSERT_TRUE(ComboShows(Name(folder_.Path())));
  EXPECT_EQ(TreeFolder(), Name(folder_.Path()));

  // Back where it was, through the control: the combo follows again.
  EXPECT_EQ(Eval("Uploader.GoToPreviousFolder()"), "true");
  EXPECT_TRUE(ComboShows(Name(pictures)));
}

}  // namespace
}  // namespace pagetest
