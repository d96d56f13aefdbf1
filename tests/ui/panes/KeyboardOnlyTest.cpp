// One whole upload without a mouse: every step is a key pressed where the keyboard focus is,
// so a step that loses the focus, or lets it out of a modal dialog, fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/com/Unicode.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ControlWindow.h"
#include "ui/FolderTree.h"
#include "ui/panes/FilePanes.h"
#include "ui/panes/PaneHolder.h"
#include "ui/panes/ThumbnailGrid.h"
#include "upload/testing/Receiver.h"

namespace panes_test {
namespace {

namespace fs = std::filesystem;
using ui::Child;

// Enough presses of one key to cross any of the rows or tab stops these tests have.
constexpr int kMaxPresses = 30;

class KeyboardOnlyTest : public uitest::WindowFixture {
 protected:
  // A key pressed where the focus is; with no focus the test fails.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keyboard focus was lost";
    QTest::keyClick(focus, key, modifiers);
  }
  // Presses `key` until `reached` holds; false when it never does.
  static bool PressUntil(Qt::Key key, const std::function<bool()>& reached,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int i = 0; i < kMaxPresses && !reached(); ++i) {
      Press(key, modifiers);
      QApplication::processEvents();
    }
    return reached();
  }
  // Tab moves round inside the modal dialog and never out of it.
  static void ExpectTabStaysIn(QWidget& dialog) {
    for (int i = 0; i < 4; ++i) {
      Press(Qt::Key_Tab);
      ASSERT_TRUE(dialog.isAncestorOf(QApplication::focusWidget())) << "after Tab " << i + 1;
    }
  }
  // Runs `answer` once a modal dialog is up with the focus in it, from inside its event loop.
  void WhenModal(std::function<void(QWidget&)> answer) {
    auto* poll = new QTimer(window_.get());
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible() || !FocusIn(dialog)) return;
      poll->deleteLater();
      poll->stop();
      answer(*dialog);
    });
    poll->start(20);
  }
  static bool FocusIn(QWidget* widget) {
    QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
  }
  static void MakePicture(const fs::path& path) {
    int status = -1;
    testsupport::RunCommand("convert -size 320x240 gradient:red-blue '" + path.string() + "'",
                            &status);
    ASSERT_EQ(status, 0) << "ImageMagick could not make " << path;
  }
};

TEST_F(KeyboardOnlyTest, TreeFolderGridTurnDescribeAddSendAndReadTheResult) {
  upload::testing::ReceiverOptions options;
  options.dir = home_.Home() / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  const fs::path pictures = home_.Home() / "Pictures";
  MakePicture(pictures / "harbour.jpg");
  MakePicture(pictures / "pier.jpg");
  Put(u"Action", com::Variant(com::Utf8ToUtf16(receiver.BaseUrl() + "/upload")));
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Put(u"ShowDescriptions", com::Variant(true));
  Put(u"ShowUploadListButtons", com::Variant(true));
  Open(900, 600, ui::FilePanes(ui::PaneFactory::Standard()));
  window_->activateWindow();
  auto* tree = static_cast<ui::FolderTree*>(window_->ChildWidget(Child::Tree));
  auto* folder = static_cast<ui::PaneHolder*>(window_->ChildWidget(Child::FolderPane));
  auto* upload = static_cast<ui::PaneHolder*>(window_->ChildWidget(Child::UploadPane));
  QWidget* send = window_->ChildWidget(Child::SendButton);

  // The active control's focus starts on its first child, the tree; down to the folder there,
  // and the folder pane follows.
  ASSERT_TRUE(Pump([&] { return FocusIn(tree); }));
  const auto current = [&] { return tree->currentIndex().data().toString(); };
  ASSERT_TRUE(PressUntil(Qt::Key_Down, [&] { return current() == "Home"; }));
  Press(Qt::Key_Right);
  ASSERT_TRUE(PressUntil(Qt::Key_Down, [&] { return current() == "Pictures"; }));
  ASSERT_TRUE(Pump([&] { return folder->GetPane().Size() == 2; }));

  // Over to the grid and along it to the pier.
  ASSERT_TRUE(PressUntil(Qt::Key_Tab, [&] { return FocusIn(folder->Grid()); }));
  const auto focusedName = [&] {
    const selection::PaneItem* item = folder->Selection().Focused();
    return item ? com::Utf16ToUtf8(item->Record().GetUploadFileName()) : std::string();
  };
  ASSERT_TRUE(PressUntil(Qt::Key_Right, [&] { return focusedName() == "pier.jpg"; }));
  selection::PaneItem& pier = *folder->Selection().Items().at(0);
  ASSERT_TRUE(Pump([&] { return pier.GetPreview() != nullptr; }));

  // Turned with its key, described in the editor, which keeps the focus while it is open
  // and gives it back to the grid.
  Press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(pier.GetAngle(), 90);
  bool editorAnswered = false;
  WhenModal([&](QWidget& dialog) {
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "Pier at dusk");
    ExpectTabStaysIn(dialog);
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, [] {
      auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
      return button && button->text() == "OK";
    }));
    Press(Qt::Key_Space);
    editorAnswered = true;
  });
  Press(Qt::Key_F2);
  ASSERT_TRUE(editorAnswered);
  EXPECT_EQ(pier.GetDescription(), u"Pier at dusk");
  ASSERT_TRUE(Pump([&] { return FocusIn(folder->Grid()); }, 2000));

  // The Add button, next in the tab order, adds it with its turn and description.
  ASSERT_TRUE(
      PressUntil(Qt::Key_Tab, [&] { return FocusIn(window_->ChildWidget(Child::AddButton)); }));
  Press(Qt::Key_Space);
  ASSERT_EQ(upload->GetPane().Size(), 1u);
  const selection::PaneItem& added = *upload->GetPane().Items()[0];
  EXPECT_EQ(added.Record().GetUploadFileName(), u"pier.jpg");
  EXPECT_EQ(added.GetAngle(), 90);
  EXPECT_EQ(added.GetDescription(), u"Pier at dusk");

  // Back to Send and press it; the completion message is read and closed with the keys.
  ASSERT_TRUE(PressUntil(
      Qt::Key_Tab, [&] { return FocusIn(send); }, Qt::ShiftModifier));
  std::string result;
  WhenModal([&](QWidget& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    result = box->text().toStdString();
    ExpectTabStaysIn(*box);
    Press(Qt::Key_Space);
  });
  Press(Qt::Key_Space);
  ASSERT_TRUE(Pump([&] { return !result.empty() && !window_->ProgressDialog(); }));
  EXPECT_EQ(result, "Upload complete.");
  ASSERT_EQ(receiver.Requests().size(), 1u);
  // The dialogs gone, the focus is back in the control.
  EXPECT_TRUE(Pump([&] { return FocusIn(window_.get()); }))
      << "focus: "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                      : "none")
      << ", active window: "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                       : "none");
}

}  // namespace
}  // namespace panes_test
