// Send from page script reaches the receiver with what the page adds to the files.
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <memory>
#include <optional>

#include "apps/page/DebugWindow.h"
#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

class PageUploadTest : public PageFixture {
 protected:
  // A picture under a name with quotes, script tags and an ampersand (a file name cannot hold
  // the slash of a closing tag).
  fs::path HostileNamedPicture() {
    const fs::path picture = folder_ / "pick" / "it's \"a\" <script>alert(1)<script> & more.jpg";
    fs::create_directories(picture.parent_path());
    fs::copy_file(fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "app13.jpg", picture);
    return picture;
  }
};

TEST_F(PageUploadTest, SendCarriesTheCookiesTheRefererAndTheFormThenTheRedirectFollows) {
  if (!fs::exists(fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "app13.jpg")) {
    GTEST_SKIP() << "no sample images";
  }
  const fs::path picture = HostileNamedPicture();
  // A cookie the page's script cannot see, and one it sets itself.
  QNetworkCookie hidden("session", "s3cret");
  hidden.setHttpOnly(true);
  hidden.setPath("/");
  host_->Page().profile()->cookieStore()->setCookie(hidden, QUrl(Address("")));
  ASSERT_TRUE(Open("upload.html"));
  Eval("document.cookie = 'visible=yes; path=/'");
  EXPECT_EQ(Eval("document.cookie"), "\"visible=yes\"");
  // A text input drops line breaks by itself; a text area keeps them.
  Eval(
      "sessionStorage.clear(), Order.customer.value = 'Ann \"Quote\" </script> & more',"
      " Order.notes.value = '</textarea>\\nline 2'");

  PickWhenAsked(picture);
  const QString added = Eval("errorOf(() => Uploader.AddFiles())");
  EXPECT_EQ(added, "true");
  EXPECT_EQ(unexpected_modals_, 0);
  EXPECT_EQ(Eval("Uploader.UploadItems.Count"), "1");
  Eval("Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return host_->Page().url().path() == u"/done.html"; }, 60000));

  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests.front();
  const std::string cookie = request.Header("cookie");
  EXPECT_NE(cookie.find("session=s3cret"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("visible=yes"), std::string::npos) << cookie;
  EXPECT_EQ(request.Header("referer"), Address("upload.html").toStdString());
  // The form's fields in form order, before the package's own fields.
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& part : request.parts) {
    if (part.name == "FileCount") break;
    fields.emplace_back(part.name, part.value);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"customer", "Ann \"Quote\" </script> & more"},
      {"size", "13x18"},
      {"extras", "box"},
      {"extras", "bag"},
      {"finish", "matte"},
      {"gift", "yes"},
      {"notes", "</textarea>\nline 2"},
  };
  EXPECT_EQ(fields, expected);
  const auto* file = request.Part("SourceFile_1");
  ASSERT_NE(file, nullptr);
  // Quotes travel as %22 in the part's header, as browsers send them.
  EXPECT_EQ(file->fileName, "it's %22a%22 <script>alert(1)<script> & more.jpg");

  // The events reached the page with the file's name intact, COMPLETE with the answer.
  const QJsonArray log = QJsonDocument::fromJson(
                             host_->RunAndWait("sessionStorage.getItem('log')").toString().toUtf8())
                             .array();
  ASSERT_FALSE(log.isEmpty());
  bool named = false;
  for (const QJsonValue& entry : log) {
    if (entry[0].toString() == u"PREPARE" &&
        entry[1].toString().endsWith(QString::fromStdString(picture.filename().string()))) {
      named = true;
    }
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(log.first()[0].toString(), u"START");
  EXPECT_EQ(log.last()[0].toString(), u"COMPLETE");
  EXPECT_TRUE(log.last()[1].toString().startsWith(u"Stored request 1"));
  EXPECT_EQ(Eval("typeof window.injected"), "\"undefined\"");
}

// A receiver that answers the first upload with its error page and status 500.
class PageDebugWindowTest : public PageUploadTest {
 protected:
  void Configure(upload::testing::ReceiverOptions& options) const override {
    options.failCount = 1;
  }

  // What a script gives in the debug window's page; empty when it does not answer in time.
  static QString EvalIn(QWebEnginePage& page, const QString& script) {
    // Shared: a late answer must not write into a finished frame.
    const auto answer = std::make_shared<std::optional<QString>>();
    page.runJavaScript(script, [answer](const QVariant& value) { *answer = value.toString(); });
    return WaitFor([&] { return answer->has_value(); }) ? answer->value() : QString();
  }
};

TEST_F(PageDebugWindowTest, AServerErrorPageOpensInTheDebugWindowAndReachesTheHandlers) {
  if (!fs::exists(fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "app13.jpg")) {
    GTEST_SKIP() << "no sample images";
  }
  const fs::path picture = HostileNamedPicture();
  ASSERT_TRUE(Open("upload.html"));
  Eval(
      "sessionStorage.clear(), Uploader.ShowDebugWindow = true,"
      " Uploader.AutoRecoverMaxTriesCount = 0");
  PickWhenAsked(picture);
  ASSERT_EQ(Eval("errorOf(() => Uploader.AddFiles())"), "true");
  QSignalSpy opened(host_.get(), &page::PageHost::debugWindowOpened);
  Eval("Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }, 60000));

  // A window of its own, showing the server's page.
  ASSERT_EQ(host_->DebugWindows().size(), 1);
  page::DebugWindow* window = host_->DebugWindows().front();
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == u"500"; }));
  EXPECT_EQ(EvalIn(*window->page(), "document.querySelector('h1').textContent"),
            "Request 1 failed");
  // Its page runs without the bridge: nothing there reaches the controls.
  EXPECT_EQ(EvalIn(*window->page(), "typeof Uploader + ' ' + typeof window.__sendoraBridge"),
            "undefined undefined");

  // The page's handler got ERROR with the value of a failed status and the same answer, and
  // the page stays where it is.
  ASSERT_TRUE(WaitFor(
      [&] { return Eval("JSON.parse(sessionStorage.getItem('log')).pop()[0]") == "\"ERROR\""; }));
  const QJsonArray last =
      QJsonDocument::fromJson(
          host_->RunAndWait("JSON.stringify(JSON.parse(sessionStorage.getItem('log')).pop())")
              .toString()
              .toUtf8())
          .array();
  EXPECT_EQ(last[2].toInt(), 11);
  EXPECT_TRUE(last[1].toString().contains(u"<h1>Request 1 failed</h1>"));
  EXPECT_EQ(host_->Page().url().path(), u"/upload.html");
  EXPECT_EQ(unexpected_modals_, 0);
}

}  // namespace
}  // namespace pagetest
