#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <csignal>
#include <set>

#include "tests/support/TestSupport.h"
#include "tests/support/WebServer.h"
#include "tests/ui/WindowFixture.h"
#include "ui/LoginDialog.h"
#include "ui/StatusPane.h"
#include "ui/UploadProgressDialog.h"
#include "upload/UploadTempFolder.h"
#include "upload/testing/Receiver.h"

namespace uitest {
namespace {

using namespace std::chrono_literals;
using Sendora::EventId;
using upload::testing::Receiver;
using upload::testing::ReceiverOptions;
namespace fs = std::filesystem;

// What the visitor saw of the dialog and the strip while the events came.
struct Seen {
  bool dialogAtStart = false;
  QString title;
  std::set<std::string> lines1;
  std::set<std::string> lines2;
  std::set<std::string> lines3;
  bool barShown = false;
  QWidget* dialog = nullptr;
};

class UploadWindowTest : public WindowFixture {
 public:
  void StartReceiver(ReceiverOptions options = {}) {
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<Receiver>(options);
    receiver_->Start();
    Put(u"Action", com::Variant(com::Utf8ToUtf16(receiver_->BaseUrl() + "/upload")));
  }

  // A control in OnePane with a status strip and two files in its upload list.
  void OpenWithFiles() {
    Put(u"PaneLayout", com::Variant(u"OnePane"));
    Put(u"ShowStatusPane", com::Variant(true));
    Open(600, 400);
    std::vector<fs::path> files;
    for (int i = 0; i < 2; ++i) {
      files.push_back(temp_ / ("note" + std::to_string(i) + ".txt"));
      testsupport::WriteFile(files.back(), std::string(20000 + i, 'x'));
    }
    ASSERT_EQ(control_->UploadList().AddFiles(files), 2);
    AnswerMessageBoxes();
    onEvent_ = [this](const testsupport::ReceivedEvent& event) {
      if (event.id != static_cast<com::DISPID>(EventId::Progress)) return;
      ui::UploadProgressDialog* dialog = window_->ProgressDialog();
      if (event.args[0] == "START") {
        seen_.dialogAtStart = dialog && dialog->isVisible();
        seen_.dialog = dialog;
        if (dialog) seen_.title = dialog->windowTitle();
      }
      Look();
    };
    // The dialog's lines change after each event, so they are also read while the window
    // thread waits for the server.
    look_ = std::make_unique<QTimer>();
    QObject::connect(look_.get(), &QTimer::timeout, [this] { Look(); });
    look_->start(2);
  }

  void Look() {
    if (ui::UploadProgressDialog* dialog = window_->ProgressDialog()) {
      seen_.lines1.insert(dialog->Line(1).toStdString());
      seen_.lines2.insert(dialog->Line(2).toStdString());
      seen_.lines3.insert(dialog->Line(3).toStdString());
    }
    if (window_->Status()->ProgressBar().isVisible()) seen_.barShown = true;
  }

  // Presses Send as the visitor does and waits for the session's last event.
  std::string SendAndWait() {
    QTest::mouseClick(Button(Child::SendButton), Qt::LeftButton);
    EXPECT_TRUE(Pump([this] { return !LastStatus().empty() && Ended(LastStatus()); }, 30000));
    // The worker's finished callback comes a tick later.
    Pump([this] { return !control_->Uploads().IsRunning(); }, 10000);
    return LastStatus();
  }
  std::string LastStatus() const {
    const auto progress = EventsOf(EventId::Progress);
    return progress.empty() ? "" : progress.back().args[0];
  }
  static bool Ended(const std::string& status) {
    return status == "COMPLETE" || status == "ERROR" || status == "CANCEL";
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> statuses;
    for (const auto& event : EventsOf(EventId::Progress)) {
      if (statuses.empty() || statuses.back() != event.args[0]) statuses.push_back(event.args[0]);
    }
    return statuses;
  }
  static std::size_t FilesIn(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      count += it->is_regular_file();
    }
    return count;
  }
  static bool AnyStartsWith(const std::set<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
  }

  testsupport::TempFolder temp_;
  testsupport::ScopedTmpDir tmpdir_{temp_.Path()};
  std::unique_ptr<Receiver> receiver_;
  Seen seen_;
  std::unique_ptr<QTimer> look_;
};

TEST_F(UploadWindowTest, TheDialogFollowsTheUploadAndClosesWhenItCompletes) {
  ReceiverOptions options;
  options.delay = 200ms;
  StartReceiver(options);
  OpenWithFiles();
  EXPECT_EQ(SendAndWait(), "COMPLETE");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"START", "PREPARE", "UPLOAD", "COMPLETE"}));
  EXPECT_TRUE(seen_.dialogAtStart);
  EXPECT_EQ(seen_.title, QStringLiteral("Upload Files"));
  EXPECT_TRUE(AnyStartsWith(seen_.lines1, (temp_ / "note").string()));
  EXPECT_TRUE(seen_.lines2.count("Preparing data..."));
  EXPECT_TRUE(AnyStartsWith(seen_.lines2, "Sent: "));
  EXPECT_TRUE(AnyStartsWith(seen_.lines3, "Estimated time: "));
  EXPECT_TRUE(seen_.barShown);
  // The completion box stood over the dialog; then the dialog closed by itself.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Upload complete.");
  EXPECT_EQ(boxes_[0].owner, seen_.dialog);
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
  EXPECT_FALSE(window_->Status()->ProgressBar().isVisible());
  EXPECT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(FilesIn(upload::GetUploadTempFolder()), 0u);
}

TEST_F(UploadWindowTest, CancelEndsTheUploadWithCancelAndLeavesNoTempFile) {
  ReceiverOptions options;
  options.delay = 5000ms;
  StartReceiver(options);
  OpenWithFiles();
  QTest::mouseClick(Button(Child::SendButton), Qt::LeftButton);
  ASSERT_TRUE(Pump([this] { return LastStatus() == "UPLOAD"; }));
  ui::UploadProgressDialog* dialog = window_->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Button().text(), QStringLiteral("Cancel"));
  QTest::mouseClick(&dialog->Button(), Qt::LeftButton);
  ASSERT_TRUE(Pump([this] { return Ended(LastStatus()); }));
  EXPECT_EQ(LastStatus(), "CANCEL");
  EXPECT_EQ(EventsOf(EventId::Progress).back().args,
            (std::vector<std::string>{"CANCEL", "0", "0", "0", ""}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Upload is cancelled.");
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
  Pump([this] { return !control_->Uploads().IsRunning(); }, 10000);
  EXPECT_EQ(FilesIn(upload::GetUploadTempFolder()), 0u);
}

// A worker stuck where no abort reaches it (a file that never ends) is left to finish on its
// own once Stop has waited its limit; the session ends there as a stopped one does, and
// whatever the worker does afterwards reaches neither the page nor the dialog.
TEST_F(UploadWindowTest, AStopThatGivesUpOnTheWorkerClosesTheDialog) {
  StartReceiver();
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  Open(600, 400);
  const fs::path pipe = temp_ / "endless.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(control_->UploadList().AddFiles(std::vector<fs::path>{pipe}), 1);
  AnswerMessageBoxes();
  control_->Uploads().SetStopLimit(300ms);
  QTest::mouseClick(Button(Child::SendButton), Qt::LeftButton);
  ASSERT_TRUE(Pump([this] { return LastStatus() == "START"; }));
  ui::UploadProgressDialog* dialog = window_->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(&dialog->Button(), Qt::LeftButton);
  ASSERT_TRUE(Pump([this] { return Ended(LastStatus()); }, 5000));
  EXPECT_EQ(LastStatus(), "CANCEL");
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Upload is cancelled.");
  EXPECT_EQ(control_->GetBusyState(), upload::BusyIdle);
  const std::size_t events = EventsOf(EventId::Progress).size();

  // The pipe opens at last and the worker ends its session on its own (a pipe is no file to
  // send, so it fails there): nothing of it shows.
  std::signal(SIGPIPE, SIG_IGN);
  ASSERT_TRUE(Pump([&] {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader
    if (writer < 0) return false;
    [[maybe_unused]] const ssize_t written = ::write(writer, "data", 4);
    ::close(writer);
    return true;
  }));
  QTest::qWait(500);
  EXPECT_EQ(EventsOf(EventId::Progress).size(), events);
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(UploadWindowTest, AClearedBoxKeepsTheDialogOpenWithACloseButton) {
  ReceiverOptions options;
  options.delay = 300ms;
  StartReceiver(options);
  OpenWithFiles();
  QTest::mouseClick(Button(Child::SendButton), Qt::LeftButton);
  ASSERT_TRUE(Pump([this] { return window_->ProgressDialog() != nullptr; }));
  ui::UploadProgressDialog* dialog = window_->ProgressDialog();
  ASSERT_TRUE(dialog->CloseBox().isVisible());
  ASSERT_TRUE(dialog->CloseBox().isChecked());
  dialog->CloseBox().click();
  ASSERT_TRUE(Pump([this] { return Ended(LastStatus()); }));
  EXPECT_EQ(LastStatus(), "COMPLETE");
  ASSERT_EQ(window_->ProgressDialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->IsCompleted());
  EXPECT_EQ(dialog->Button().text(), QStringLiteral("Close"));
  QTest::mouseClick(&dialog->Button(), Qt::LeftButton);
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
}

TEST_F(UploadWindowTest, SilentModeShowsNothingButRaisesEveryEvent) {
  StartReceiver();
  Put(u"SilentMode", com::Variant(true));
  OpenWithFiles();
  EXPECT_EQ(SendAndWait(), "COMPLETE");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"START", "PREPARE", "UPLOAD", "COMPLETE"}));
  EXPECT_FALSE(seen_.dialogAtStart);
  EXPECT_EQ(seen_.dialog, nullptr);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UploadWindowTest, AServerErrorClosesTheDialogAfterItsMessage) {
  ReceiverOptions options;
  options.failCount = 100;
  StartReceiver(options);
  OpenWithFiles();
  EXPECT_EQ(SendAndWait(), "ERROR");
  EXPECT_EQ(EventsOf(EventId::Progress).back().args[3], "11");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].owner, seen_.dialog);
  EXPECT_EQ(window_->ProgressDialog(), nullptr);
  // The files stay chosen for another try.
  EXPECT_EQ(control_->UploadList().Items().size(), 2u);
  EXPECT_TRUE(Button(Child::SendButton)->isEnabled());
}

// A server that wants a login asks for it in a dialog over the progress dialog, the password
// hidden; the request goes again with what the visitor typed. Cancel leaves the refusal as
// the outcome and the files chosen.
TEST_F(UploadWindowTest, ALoginIsAskedInADialogOverTheUpload) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::WebServer server;
  ASSERT_TRUE(server.Started());
  Put(u"Action", com::Variant(com::Utf8ToUtf16(server.Url("/basic/store"))));
  OpenWithFiles();
  bool hidden = false;
  QWidget* owner = nullptr;
  QString explanation;
  // The dialog is found as the QDialog it is.
  WhenShown<QDialog>([&](QDialog& shown) {
    auto& dialog = dynamic_cast<ui::LoginDialog&>(shown);
    hidden = dialog.Password().echoMode() == QLineEdit::Password;
    owner = dialog.parentWidget();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) explanation += label->text();
    QTest::keyClicks(&dialog.UserName(), "user");
    QTest::keyClicks(&dialog.Password(), "secret");
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(SendAndWait(), "COMPLETE");
  EXPECT_TRUE(hidden);
  EXPECT_EQ(owner, seen_.dialog);
  EXPECT_TRUE(explanation.contains(QString::fromStdString(server.Url(""))))
      << explanation.toStdString();
  EXPECT_TRUE(explanation.contains(QStringLiteral("uploads"))) << explanation.toStdString();
  std::vector<std::string> schemes;
  for (const auto& request : server.Log()) schemes.push_back(request.loginScheme);
  EXPECT_EQ(schemes, (std::vector<std::string>{"-", "Basic"}));

  // The completed files left the list; the visitor chooses them again.
  const std::vector<fs::path> again = {temp_ / "note0.txt", temp_ / "note1.txt"};
  ASSERT_EQ(control_->UploadList().AddFiles(again), 2);
  boxes_.clear();
  events_.clear();
  WhenShown<QDialog>([](QDialog& dialog) {
    ASSERT_NE(dynamic_cast<ui::LoginDialog*>(&dialog), nullptr);
    dialog.reject();
  });
  EXPECT_EQ(SendAndWait(), "ERROR");
  EXPECT_EQ(EventsOf(EventId::Progress).back().args[3], "11");
  EXPECT_EQ(server.Log().size(), 3u);
  EXPECT_EQ(control_->UploadList().Items().size(), 2u);
}

TEST_F(UploadWindowTest, TheDialogsDefaultTextsShowWholeAndACutPathShowsWholeAsItsTip) {
  Open(600, 400);
  window_->OpenProgressDialog();
  ui::UploadProgressDialog* dialog = window_->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  // The lines the upload writes with the default texts, at the default width and picture.
  const char16_t* const lines[][3] = {
      {u"/tmp/a.jpg", u"Preparing data...", u"Estimated time: 0 seconds of 1 hours"},
      {u"Waiting for response from server...", u"Sent: 3.00 megabytes of 3.05 megabytes",
       u"Estimated time: 0 seconds of 0 seconds"},
      {u"59 seconds", u"Waiting for retry...",
       u"Estimated time: 2 minutes 10 seconds of 5 minutes"},
  };
  for (const auto& shown : lines) {
    window_->UpdateProgressDialog(10000, 5000, shown[0], shown[1], shown[2], nullptr);
    for (int line = 1; line <= 3; ++line) {
      EXPECT_FALSE(dialog->Label(line).IsCut()) << dialog->Line(line).toStdString();
    }
  }
  QCheckBox& box = dialog->CloseBox();
  EXPECT_EQ(box.text(), "Close this dialog box when upload completes");
  EXPECT_LE(box.sizeHint().width(), box.width());

  // A path too long for its line loses its middle and shows whole when pointed at.
  const std::u16string path =
      u"/home/visitor/Pictures/" + std::u16string(80, u'x') + u"/holiday.jpg";
  window_->UpdateProgressDialog(10000, 5000, path, u"", u"", nullptr);
  ui::ElidedLabel& first = dialog->Label(1);
  ASSERT_TRUE(first.IsCut());
  const QPoint at = first.rect().center();
  QHelpEvent help(QEvent::ToolTip, at, first.mapToGlobal(at));
  QApplication::sendEvent(&first, &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdU16String(path));
  QToolTip::hideText();
}

TEST_F(UploadWindowTest, DialogLayoutFollowsItsTemplateAndResizesOnlyInWidth) {
  Put(u"ProgressDialogWidth", com::Variant(400));
  Put(u"ProgressDialogCloseWhenUploadCompletesText", com::Variant(u""));
  Open(600, 400);
  window_->OpenProgressDialog();
  ui::UploadProgressDialog* dialog = window_->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->width(), 400);
  EXPECT_FALSE(dialog->CloseBox().isVisible());
  EXPECT_EQ(dialog->minimumHeight(), dialog->maximumHeight());
  const QRect picture = dialog->PictureArea().geometry();
  EXPECT_EQ(picture, QRect(400 - 96 - 7, 3, 100, 100));
  const QRect button = dialog->Button().geometry();
  const QRect bar = dialog->Bar().geometry();
  EXPECT_EQ(bar.x(), 5);
  // Wider: the bar stretches, the picture and the button keep their distance to the right.
  dialog->resize(550, dialog->height());
  EXPECT_EQ(dialog->Bar().width(), bar.width() + 150);
  EXPECT_EQ(dialog->PictureArea().x(), picture.x() + 150);
  EXPECT_EQ(dialog->Button().geometry(), button.translated(150, 0));
  // Without the box the dialog closes by itself on completion.
  window_->CloseProgressDialog(true);
  EXPECT_EQ(window_->ProgressDialog(), nullptr);

  // A picture wider than the dialog makes the dialog wider.
  Put(u"ProgressDialogWidth", com::Variant(150));
  Put(u"PreviewThumbnailSize", com::Variant(200));
  window_->OpenProgressDialog();
  EXPECT_EQ(window_->ProgressDialog()->width(), 214);
  EXPECT_GE(window_->ProgressDialog()->height(), 200 + 19);
}

}  // namespace
}  // namespace uitest
