// What a page that the visitor merely opened can get from the control: nothing the visitor
// did not give it, and no more of the visitor's cookies than the browser would send.
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <filesystem>

#include "apps/page/PageCookies.h"
#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

class HostilePageTest : public PageFixture {
 protected:
  // A file the visitor picks in the control's file dialog.
  void VisitorAdds(const fs::path& file) {
    Eval("Uploader.PaneLayout = 'OnePane', Uploader.UncheckUploadedFiles = false");
    PickWhenAsked(file);
    ASSERT_EQ(Eval("Uploader.AddFiles()"), "true");
    ASSERT_EQ(Eval("Uploader.UploadFileCount"), "1");
  }

  // Sends what the visitor chose; the [status, text] of the event that ends the session.
  QJsonArray SendAndWait() {
    Eval("log = [], Uploader.Send()");
    QJsonArray last;
    const bool ended = WaitFor(
        [&] {
          const QJsonArray log = QJsonDocument::fromJson(Eval("log").toUtf8()).array();
          if (log.isEmpty()) return false;
          last = log.last().toArray();
          const QString status = last[0].toString();
          return status == u"COMPLETE" || status == u"ERROR" || status == u"CANCEL";
        },
        60000);
    EXPECT_TRUE(ended) << "the upload did not end";
    return last;
  }

  QString OtherSite(const QString& path) const {
    return QStringLiteral("http://localhost:%1/%2").arg(receiver_->Port()).arg(path);
  }
};

TEST_F(HostilePageTest, ScriptAloneSendsNoFile) {
  const fs::path secrets = folder_ / "secrets";
  fs::create_directory(secrets);
  for (const char* name : {"id_rsa", "shadow", "photo.jpg"}) {
    testsupport::WriteFile(secrets / name, "private");
  }
  ASSERT_TRUE(Open("snoop.html"));
  EXPECT_EQ(Eval("Uploader.GoToFolder(" + Js(QString::fromStdString(secrets.string())) + ")"),
            "true");
  for (const char* layout : {"TwoPanes", "OnePane", "TwoPanes"}) {
    Eval(QStringLiteral("Uploader.PaneLayout = '%1'").arg(layout));
    EXPECT_EQ(Eval("Uploader.UploadFileCount"), "0") << layout;
    EXPECT_EQ(Eval("Uploader.UploadItems.Count"), "0") << layout;
  }
  Eval("Uploader.Refresh(), Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") != "0"; }));
  EXPECT_EQ(Eval("log"), R"([["ERROR","No files to send"]])");
  EXPECT_TRUE(receiver_->Requests().empty());
}

TEST_F(HostilePageTest, CookiesGoOnlyWhereTheBrowserWouldSendThem) {
  QWebEngineCookieStore& store = *host_->Page().profile()->cookieStore();
  QNetworkCookie session("session", "s3cret");
  session.setHttpOnly(true);
  session.setPath("/");
  store.setCookie(session, QUrl(Address("")));
  QNetworkCookie narrow("narrow", "elsewhere");
  narrow.setPath("/elsewhere");
  store.setCookie(narrow, QUrl(Address("")));
  QNetworkCookie theirs("theirs", "localhost");
  theirs.setPath("/");
  store.setCookie(theirs, QUrl(OtherSite("")));
  const fs::path file = folder_ / "notes.txt";
  testsupport::WriteFile(file, "notes");
  ASSERT_TRUE(Open("snoop.html"));
  VisitorAdds(file);

  // The page's own server gets the cookies of the address posted to, HttpOnly ones too:
  // uploads behind a login keep working.
  EXPECT_EQ(SendAndWait()[0].toString(), "COMPLETE");
  // Another site gets none: not the page's, and not its own either, since the store does not
  // say which of them a browser would send across sites.
  Eval("Uploader.Action = " + Js(OtherSite("upload")));
  EXPECT_EQ(SendAndWait()[0].toString(), "COMPLETE");

  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("cookie"), "session=s3cret");
  EXPECT_EQ(requests[1].Header("host"), OtherSite("").mid(7).chopped(1).toStdString());
  EXPECT_EQ(requests[1].Header("cookie"), "");
}

// Sites as browsers tell them apart for cookies: the registrable domain by the public suffix
// list, and the scheme; ports and sub-domains do not make another site.
TEST(PageCookiesTest, SameSiteIsOneSchemeAndOneRegistrableDomain) {
  const struct {
    const char* address;
    const char* page;
    bool sameSite;
  } cases[] = {
      {"https://upload.example.co.uk/in", "https://www.example.co.uk/page", true},
      {"https://EXAMPLE.com/in", "https://www.example.com/", true},
      {"http://127.0.0.1:8080/in", "http://127.0.0.1:9090/", true},
      {"http://localhost:1/in", "http://localhost:2/", true},
      {"https://example.org/in", "https://example.com/", false},
      {"https://example.co.uk/in", "https://other.co.uk/", false},
      {"https://alice.github.io/in", "https://bob.github.io/", false},
      {"http://example.com/in", "https://example.com/", false},
      {"http://127.0.0.1/in", "http://localhost/", false},
      {"http://127.0.0.1/in", "http://127.0.0.2/", false},
      {"http://x.test/in", "file:///home/visitor/page.html", false},
      {"file:///tmp/in", "file:///home/visitor/page.html", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page::PageCookies::IsSameSite(QUrl(c.address), QUrl(c.page)), c.sameSite)
        << c.address << " from " << c.page;
  }
}

}  // namespace
}  // namespace pagetest
