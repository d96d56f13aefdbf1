// What a page that the visitor merely opened can get from the control: nothing the visitor
// did not give it, and no more of the visitor's cookies than the browser would send.
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <filesystem>
#include <memory>

#include "apps/page/DebugWindow.h"
#include "apps/page/PageCookies.h"
#include "apps/page/WebOrigin.h"
#include "tests/page/PageFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WebServer.h"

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
    EXPECT_TRUE(ended) << "the upload did not end: " << Eval("JSON.stringify(log)").toStdString();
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

// An answer of 200 with `headers` and a body that a page of another origin must not read
// unless the headers let it.
std::string IntranetAnswer(const std::string& headers, int status = 200) {
  const std::string body = "intranet secret";
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
         "Connection: close\r\n\r\n" + body;
}

// Any page may post anywhere, but it reads the answer only where a browser's fetch would let
// it: from another origin only with Access-Control-Allow-Origin naming the page (or "*" when
// no cookies went along, and with Access-Control-Allow-Credentials when they did).
TEST_F(HostilePageTest, AnswersFromOtherOriginsReachThePageOnlyWhenTheyAllowIt) {
  const fs::path file = folder_ / "notes.txt";
  testsupport::WriteFile(file, "notes");
  ASSERT_TRUE(Open("snoop.html"));
  VisitorAdds(file);
  const std::string origin = Address("").chopped(1).toStdString();
  const struct {
    const char* title;
    std::string headers;
    bool cookies;
    bool readable;
  } cases[] = {
      {"no header", "", false, false},
      {"the page's origin", "Access-Control-Allow-Origin: " + origin + "\r\n", false, true},
      {"any origin", "access-control-allow-origin:  *\r\n", false, true},
      {"another origin", "Access-Control-Allow-Origin: http://elsewhere.test\r\n", false, false},
      {"two values",
       "Access-Control-Allow-Origin: " + origin + "\r\nAccess-Control-Allow-Origin: *\r\n", false,
       false},
      {"any origin with cookies", "Access-Control-Allow-Origin: *\r\n", true, false},
      {"the page's origin with cookies but no credentials",
       "Access-Control-Allow-Origin: " + origin + "\r\n", true, false},
      {"the page's origin with cookies and credentials",
       "Access-Control-Allow-Origin: " + origin + "\r\nAccess-Control-Allow-Credentials: true\r\n",
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.cookies) {
      // A cookie of the page's host goes to its other ports: the same site.
      host_->Page().profile()->cookieStore()->setCookie(QNetworkCookie("session", "s3cret"),
                                                        QUrl(Address("")));
      ASSERT_TRUE(WaitFor([&] {
        return !host_->Cookies().CookieTextFor(QUrl(Address("x")), QUrl(Address(""))).isEmpty();
      }));
    }
    testsupport::ScriptedServer intranet(IntranetAnswer(c.headers));
    Eval("Uploader.Action = " + Js(QString::fromStdString(intranet.Url("/admin"))));
    const QJsonArray end = SendAndWait();
    EXPECT_EQ(end[0].toString(), "COMPLETE");
    EXPECT_EQ(end[1].toString(), c.readable ? "intranet secret" : "");
  }

  // A failure's answer: the event says nothing and the debug window tells the visitor why.
  Eval("Uploader.ShowDebugWindow = true, Uploader.AutoRecoverMaxTriesCount = 0");
  testsupport::ScriptedServer failing(IntranetAnswer("", 500));
  Eval("Uploader.Action = " + Js(QString::fromStdString(failing.Url("/admin"))));
  const QJsonArray end = SendAndWait();
  EXPECT_EQ(end[0].toString(), "ERROR");
  EXPECT_EQ(end[1].toString(), "");
  ASSERT_EQ(host_->DebugWindows().size(), 1);
  QWebEnginePage& debug = *host_->DebugWindows().front()->page();
  // Shared: an answer may come after the wait has ended.
  const auto text = std::make_shared<QString>();
  ASSERT_TRUE(WaitFor([&] {
    debug.toPlainText([text](const QString& shown) { *text = shown; });
    return text->contains(u"hidden from the page");
  })) << text->toStdString();
  EXPECT_FALSE(text->contains(u"intranet secret"));
}

// After redirects the answer's own origin counts, as for a fetch: a post to the page's origin
// that a redirect takes elsewhere is not the page's to read.
TEST_F(HostilePageTest, AfterRedirectsTheAnswersOwnOriginCounts) {
  const fs::path file = folder_ / "notes.txt";
  testsupport::WriteFile(file, "notes");
  testsupport::WebServer site;
  ASSERT_TRUE(site.Started());
  ASSERT_TRUE(OpenAt(QUrl(QString::fromStdString(site.Url("/page/snoop.html")))));
  VisitorAdds(file);
  const struct {
    const char* title;
    std::string action;
    bool readable;
  } cases[] = {
      {"kept at home", site.Url("/redirect/307/store/home"), true},
      {"sent elsewhere", site.Url("/redirect/303/?to=" + site.Url("/elsewhere", "localhost")),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Eval("Uploader.Action = " + Js(QString::fromStdString(c.action)));
    const QJsonArray end = SendAndWait();
    EXPECT_EQ(end[0].toString(), "COMPLETE");
    const QString text = end[1].toString();
    if (c.readable) {
      EXPECT_TRUE(text.startsWith(R"({"stored": "/store/home")")) << text.toStdString();
    } else {
      EXPECT_EQ(text, "");
    }
  }
  // The answer of the other origin did come: it is hidden, not lost.
  const auto log = site.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().target, "/elsewhere");
}

// Which redirect chains leave the answer to the page, for a page at http://a.test: a chain
// that stays home always; one that leaves needs the answer's permission, and a hop between
// two other origins leaves the request with the origin "null".
TEST(WebOriginTest, RedirectChainsDecideWhichOriginTheAnswerMustAllow) {
  const struct {
    std::vector<const char*> path;
    const char* allowOrigin;  // the answer's Access-Control-Allow-Origin, or none
    bool readable;
  } cases[] = {
      {{"http://a.test/in", "http://a.test/done"}, nullptr, true},
      {{"http://a.test/in", "http://b.test/done"}, nullptr, false},
      {{"http://a.test/in", "http://b.test/done"}, "http://a.test", true},
      {{"http://b.test/in", "http://b.test/done"}, "http://a.test", true},
      {{"http://b.test/in", "http://a.test/done"}, nullptr, false},
      {{"http://b.test/in", "http://a.test/done"}, "http://a.test", false},
      {{"http://b.test/in", "http://a.test/done"}, "null", true},
      {{"http://a.test/in", "http://b.test/on", "http://c.test/done"}, "http://a.test", false},
      {{"http://a.test/in", "http://b.test/on", "http://c.test/done"}, "*", true},
      {{}, "*", false},
  };
  for (const auto& c : cases) {
    QList<QUrl> path;
    for (const char* address : c.path) path.append(QUrl(address));
    const QString headers =
        c.allowOrigin ? QStringLiteral("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: %1\r\n")
                            .arg(c.allowOrigin)
                      : QStringLiteral("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(page::MayReadAnswer(QUrl("http://a.test/page.html"), path, headers, false),
              c.readable)
        << (c.path.empty() ? "(no request)" : c.path.back()) << " from "
        << (c.path.empty() ? "" : c.path.front()) << ", allowing "
        << (c.allowOrigin ? c.allowOrigin : "nobody");
  }
}

// Origins as browsers write them, the port only when it is not the scheme's own.
TEST(WebOriginTest, OriginsAreWrittenAsBrowsersWriteThem) {
  const struct {
    const char* address;
    const char* origin;
  } cases[] = {
      {"http://Example.COM/a/b?c#d", "http://example.com"},
      {"http://example.com:80/", "http://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://example.com:443/", "http://example.com:443"},
      {"https://127.0.0.1:8443/x", "https://127.0.0.1:8443"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"file:///home/visitor/page.html", "null"},
      {"data:text/html,hi", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(page::WebOrigin(QUrl(c.address)), c.origin) << c.address;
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
