// `sendora window` on the desktop: where files go when no page says so, and the debug window.
#include <QAction>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "apps/sendora/DesktopAddress.h"
#include "apps/sendora/DesktopWindow.h"
#include "platform/com/Unicode.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "upload/testing/Receiver.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using Sendora::EventId;
using Sendora::PropertyId;

// Each test starts a receiver and a desktop window over the fixture's control with one queued
// picture, then drives that window through the dialogs and events the fixture watches.
class DesktopWindowTest : public WindowFixture {
 protected:
  // Any dir the caller set is overridden, so received files land under this test's temporary
  // folder. This must run before Address, which reads the receiver's base URL.
  void StartReceiver(upload::testing::ReceiverOptions options = {}) {
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
  }
  // Joins the running receiver's base URL with path, such as "/upload", so that tests can name
  // distinct endpoints on one server.
  QString Address(const char* path) const {
    return QString::fromStdString(receiver_->BaseUrl() + path);
  }

  // The desktop window over a OnePane control with one picture in its upload list.
  sendora_cli::DesktopWindow& OpenWithFile() {
    Put(u"PaneLayout", com::Variant(u"OnePane"));
    // The window is built only after PaneLayout is put, and files are added only once InitComplete
    // has arrived, so the upload list belongs to an initialised OnePane control.
    desktop_ = std::make_unique<sendora_cli::DesktopWindow>(*control_);
    desktop_->ResizeControl(600, 400);
    desktop_->show();
    EXPECT_TRUE(Pump([this] { return Count(EventId::InitComplete) > 0; }));
    const fs::path picture = temp_ / "pier.png";
    EXPECT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(picture)));
    // AddFiles gives back how many files it took, so the single picture must count as 1.
    EXPECT_EQ(control_->UploadList().AddFiles(std::vector<fs::path>{picture}), 1);
    return *desktop_;
  }
  void PressSend() {
    QTest::mouseClick(desktop_->ControlWindow().ChildWidget(Child::SendButton), Qt::LeftButton);
  }
  std::string LastStatus() const {
    const auto progress = EventsOf(EventId::Progress);
    // The status is the first argument of the latest Progress event. With no Progress events yet
    // it is the empty string, so Pump predicates can poll before an upload starts.
    return progress.empty() ? "" : progress.back().args[0];
  }
  QString Action() {
    return QString::fromStdU16String(control_->Properties().Text(PropertyId::Action));
  }
  // Types `text` into the address question as the user does, and presses Enter.
  static void Type(QInputDialog& dialog, const QString& text) {
    auto* line = dialog.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Selecting all first makes the typed text replace the offered value rather than being
    // appended to it.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
  }

  testsupport::TempFolder temp_;
  std::unique_ptr<upload::testing::Receiver> receiver_;
  std::unique_ptr<sendora_cli::DesktopWindow> desktop_;
};

TEST_F(DesktopWindowTest, TheFirstSendAsksForTheAddressAndItIsRemembered) {
  StartReceiver();
  Put(u"SilentMode", com::Variant(true));
  OpenWithFile();
  const QString address = Address("/upload");
  QString offered;
  WhenShown<QInputDialog>([&](QInputDialog& dialog) {
    offered = dialog.textValue();
    Type(dialog, address);
  });
  PressSend();
  // The wait is 30000 ms, long enough for a real upload to the local receiver to finish.
  ASSERT_TRUE(Pump([this] { return LastStatus() == "COMPLETE"; }, 30000));
  EXPECT_EQ(offered, QStringLiteral("https://"));
  EXPECT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(Action(), address);
  EXPECT_EQ(sendora_cli::DesktopAddress::Remembered(), address);

  // The next run starts with it, unless its command line gives another.
  desktop_.reset();
  // An empty entry puts no Action, so the new window must take the remembered address. A given
  // address must win over the remembered one.
  for (const char16_t* given : {u"", u"http://127.0.0.1:9/given"}) {
    auto next = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher_);
    if (*given) next->Properties().PutText(PropertyId::Action, com::Bstr(given));
    // Only constructing the window is needed for it to apply the remembered address; it is never
    // shown.
    sendora_cli::DesktopWindow window(*next);
    EXPECT_EQ(QString::fromStdU16String(next->Properties().Text(PropertyId::Action)),
              *given ? QString::fromStdU16String(given) : address);
  }
}

TEST_F(DesktopWindowTest, WithoutAnAddressTheMessageSaysItIsMissing) {
  StartReceiver();
  OpenWithFile();
  AnswerMessageBoxes();
  // Escape cancels the question, so the send goes ahead with no address.
  WhenShown<QInputDialog>([](QInputDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  PressSend();
  ASSERT_TRUE(Pump([this] { return LastStatus() == "ERROR"; }));
  EXPECT_EQ(EventsOf(EventId::Progress).back().args,
            (std::vector<std::string>{"ERROR", "0", "0", "12", ""}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("no address to send the files to"), std::string::npos)
      << boxes_[0].text;
  EXPECT_TRUE(receiver_->Requests().empty());
  // After the cancel, Action keeps "." and nothing is remembered.
  EXPECT_EQ(Action(), QStringLiteral("."));
  EXPECT_FALSE(sendora_cli::DesktopAddress::Remembered());
}

TEST_F(DesktopWindowTest, TheMenuChangesTheAddressAndRefusesOneThatIsNone) {
  StartReceiver();
  Put(u"Action", com::Variant(Address("/first").toStdU16String()));
  OpenWithFile();
  QMenu* upload = desktop_->menuBar()->findChild<QMenu*>();
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(upload->actions().contains(&desktop_->AddressAction()));
  AnswerMessageBoxes();
  const QString second = Address("/second");
  QString offered;
  // The second handler is registered inside the first, so it catches only the question asked again
  // after the refusal message is answered.
  WhenShown<QInputDialog>([&](QInputDialog& dialog) {
    offered = dialog.textValue();
    Type(dialog, QStringLiteral("ftp://example.org/"));
    // Refused with a message, then asked again.
    WhenShown<QInputDialog>([&](QInputDialog& again) { Type(again, second); });
  });
  // The checks that follow rely on trigger returning only after both questions have been answered.
  desktop_->AddressAction().trigger();
  EXPECT_EQ(offered, Address("/first"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("ftp://example.org/"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(Action(), second);
  EXPECT_EQ(sendora_cli::DesktopAddress::Remembered(), second);
}

TEST_F(DesktopWindowTest, AServerErrorPageOpensInTheDebugWindow) {
  upload::testing::ReceiverOptions options;
  // With failCount at 1, the receiver fails the first request, and ShowDebugWindow lets the error
  // page open in a window.
  options.failCount = 1;
  StartReceiver(options);
  Put(u"Action", com::Variant(Address("/upload").toStdU16String()));
  Put(u"SilentMode", com::Variant(true));
  Put(u"ShowDebugWindow", com::Variant(true));
  OpenWithFile();
  PressSend();
  ASSERT_TRUE(Pump([this] { return LastStatus() == "ERROR"; }, 30000));
  EXPECT_EQ(EventsOf(EventId::Progress).back().args[3], "11");
  ASSERT_EQ(desktop_->DebugWindows().size(), 1u);
  QWidget* window = desktop_->DebugWindows().front();
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->isVisible());
  // The title is polled because the page loads asynchronously; it should become "500".
  EXPECT_TRUE(Pump([&] { return window->windowTitle() == u"500"; }));
}

}  // namespace
}  // namespace uitest
