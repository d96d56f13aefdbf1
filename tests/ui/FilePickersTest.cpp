#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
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
  // Shows `folder` in the dialog and waits until the dialog has listed it: what the dialog does
  // when a folder has been read (the one it opened in, the one shown) must not meet the
  // visitor's input, or it may empty the name field under him.
  static void ShowFolder(QFileDialog& dialog, const fs::path& folder) {
    dialog.setDirectory(Qt(folder));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return model->filePath(list->rootIndex()) == Qt(folder) &&
             model->rowCount(list->rootIndex()) > 0;
    }));
  }
  // Control-clicks each of `names` in the dialog's list, as a visitor chooses several files
  // (names typed into a listed folder turn into a list selection of their own), then Open.
  static void ClickAndOpen(QFileDialog& dialog, const QStringList& names) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    for (const QString& name : names) {
      const QModelIndexList found =
          list->model()->match(list->model()->index(0, 0, list->rootIndex()), ::Qt::DisplayRole,
                               name, 1, ::Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1) << name.toStdString();
      QTest::mouseClick(list->viewport(), ::Qt::LeftButton, ::Qt::ControlModifier,
                        list->visualRect(found.front()).center());
    }
    PressOpen(dialog);
  }
  // Pastes `name` into the name field, then Open (typed, the field's completion list would
  // take the click).
  static void PasteAndOpen(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    PressOpen(dialog);
  }
  static void PressOpen(QFileDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), ::Qt::LeftButton);
  }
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
    ShowFolder(dialog, folder);
    // FileMask is the dialog's filter: the text file cannot be chosen.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const QModelIndexList text =
        list->model()->match(list->model()->index(0, 0, list->rootIndex()), ::Qt::DisplayRole,
                             QStringLiteral("c.txt"), 1, ::Qt::MatchExactly);
    EXPECT_TRUE(text.isEmpty() || !(text.front().flags() & ::Qt::ItemIsEnabled));
    ClickAndOpen(dialog, {QStringLiteral("a.jpg"), QStringLiteral("big.jpg")});
  });
  EXPECT_TRUE(Call(Sendora::MethodId::AddFiles).Bool());
  // The one over the size limit is refused aloud.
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
      ShowFolder(dialog, root.parent_path());
      auto* box =
          dialog.findChild<QCheckBox*>(QLatin1String(ui::FilePickers::kIncludeSubfoldersName));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("Include subfolders"));
      EXPECT_FALSE(box->isChecked());  // unticked each time the dialog opens
      if (tick) QTest::mouseClick(box, ::Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      EXPECT_EQ(box->isChecked(), tick);
      PasteAndOpen(dialog, QStringLiteral("walk"));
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

TEST_F(FilePickersTest, EachDialogOpensWhereItsOwnLastChoiceWasElseInTheHomeFolder) {
  const fs::path photos = home_.Outside() / "photos";
  const fs::path albums = home_.Outside() / "albums";
  fs::create_directories(photos);
  fs::create_directories(albums / "summer");
  WriteFile(photos / "a.jpg", "a");
  WriteFile(albums / "summer" / "b.jpg", "b");
  Open(700, 500);
  // Opens the dialog of `method`, notes the folder it shows first, then lets `answer` act.
  const auto openedIn = [&](Sendora::MethodId method, std::function<void(QFileDialog&)> answer) {
    QString shown;
    WhenShown<QFileDialog>([&shown, answer](QFileDialog& dialog) {
      shown = dialog.directory().absolutePath();
      answer(dialog);
    });
    Call(method);
    return fs::path(shown.toStdString());
  };
  const auto type = [](QFileDialog& dialog, const fs::path& folder, const QString& name) {
    ShowFolder(dialog, folder);
    PasteAndOpen(dialog, name);
  };
  const auto cancel = [](QFileDialog& dialog) { dialog.reject(); };
  // Nothing chosen yet: the home folder, not the working folder.
  EXPECT_EQ(openedIn(Sendora::MethodId::AddFolders,
                     [&](QFileDialog& dialog) { type(dialog, albums, "summer"); }),
            home_.Home());
  ASSERT_EQ(Chosen(albums), (std::vector<std::string>{"summer/b.jpg"}));
  // Each dialog has its own place: not where the other one was last.
  EXPECT_EQ(openedIn(Sendora::MethodId::AddFiles,
                     [&](QFileDialog& dialog) { type(dialog, photos, "a.jpg"); }),
            home_.Home());
  ASSERT_EQ(Chosen(photos).back(), "a.jpg");
  // Then where its last choice was: the folder's parent, the file's folder.
  EXPECT_EQ(openedIn(Sendora::MethodId::AddFolders, cancel), albums);
  EXPECT_EQ(openedIn(Sendora::MethodId::AddFiles, cancel), photos);
  // A place that has gone since: the home folder again.
  fs::remove_all(photos);
  EXPECT_EQ(openedIn(Sendora::MethodId::AddFiles, cancel), home_.Home());
}

// A folder path typed into the folder dialog's field, its last part taken from the list of
// completions the field offers, is the folder Choose takes: the whole path, away from the
// folder the dialog shows. (While that list is open, Qt's completer takes a click elsewhere,
// on Choose too, only to close the list.)
TEST_F(FilePickersTest, AFolderPathTypedAndCompletedIsTheOneChooseTakes) {
  const fs::path root = home_.Outside() / "typed";
  for (const char* name : {"summer", "sunset"}) {
    fs::create_directories(root / name);
    WriteFile(root / name / (std::string(name) + ".jpg"), "x");
  }
  const fs::path shown = home_.Outside() / "elsewhere";
  fs::create_directories(shown / "other");
  Open(700, 500);
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    ShowFolder(dialog, shown);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // The visitor types into the field of the active dialog; the list of completions shows
    // only then.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      dialog.activateWindow();
      edit->setFocus();
      return edit->hasFocus();
    }));
    QTest::keyClicks(edit, Qt(root / "su"));
    QAbstractItemView* completions = edit->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return completions->isVisible() && completions->model()->rowCount() == 2; }));
    const QModelIndexList summer =
        completions->model()->match(completions->model()->index(0, 0), ::Qt::DisplayRole,
                                    QStringLiteral("summer"), 1, ::Qt::MatchExactly);
    ASSERT_EQ(summer.size(), 1);
    QTest::mouseClick(completions->viewport(), ::Qt::LeftButton, {},
                      completions->visualRect(summer.front()).center());
    EXPECT_EQ(edit->text(), Qt(root / "summer"));
    EXPECT_FALSE(completions->isVisible());
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Choose"));
    PressOpen(dialog);
  });
  ASSERT_TRUE(Call(Sendora::MethodId::AddFolders).Bool());
  EXPECT_EQ(Chosen(root), (std::vector<std::string>{"summer/summer.jpg"}));
}

}  // namespace
}  // namespace uitest
