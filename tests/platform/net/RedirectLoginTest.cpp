#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/MemoryStream.h"
#include "platform/net/NetResult.h"
#include "platform/net/Request.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebServer.h"

namespace {

using testsupport::SeenRequest;
using testsupport::WebServer;

// What a browser-like request reports: its answers, the redirects it followed, the logins it
// was asked for (answered from `logins`, one per ask, until they run out).
class Events final : public net::RequestEvents {
 public:
  std::vector<net::Transaction> redirects;
  std::vector<net::AuthChallenge> asked;
  std::vector<net::Credentials> logins;
  std::string body;

  std::vector<std::string> OnBeginningTransaction(const net::Transaction& next) override {
    if (!next.withBody) return {};
    return {"Content-Type: multipart/form-data; boundary=XyZ"};
  }
  void OnRedirect(std::int32_t, const net::Transaction& to) override { redirects.push_back(to); }
  std::optional<net::Credentials> OnAuthenticate(const net::AuthChallenge& challenge) override {
    asked.push_back(challenge);
    if (asked.size() > logins.size()) return std::nullopt;
    return logins[asked.size() - 1];
  }
  void OnResponse(std::int32_t, std::string_view) override { body.clear(); }
  bool OnDataAvailable(std::span<const char> data) override {
    body.append(data.data(), data.size());
    return true;
  }
};

// A multipart body with one text field and one file of `size` bytes.
std::string MultipartBody(std::size_t size) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"Title\"\r\n\r\nsea\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"SourceFile_1\"; filename=\"a.bin\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\n" +
         std::string(size, 'b') + "\r\n--XyZ--\r\n";
}

class RedirectLoginTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    ASSERT_TRUE(server_.Started());
  }

  com::HRESULT Post(const std::string& url, std::size_t fileSize = 2000) {
    const std::string text = MultipartBody(fileSize);
    body_ = com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    options_.url = url;
    options_.body = body_.Get();
    options_.bodySize = text.size();
    return request_.Post(options_);
  }

  WebServer server_;
  Events events_;
  net::Request request_{events_};
  net::PostOptions options_;
  com::ComPtr<com::MemoryStream> body_;
};

struct RedirectCase {
  int status;
  const char* method;  // of the request that follows
  bool withBody;
};

class RedirectStatusTest : public RedirectLoginTest,
                           public testing::WithParamInterface<RedirectCase> {};

// 301, 302 and 303 after a POST fetch the new address, as a browser does after a form; 307
// and 308 ask for the same request again, body and all. The final answer is the outcome.
TEST_P(RedirectStatusTest, FollowsAsABrowserDoes) {
  const RedirectCase& c = GetParam();
  const std::string code = std::to_string(c.status);
  ASSERT_EQ(Post(server_.Url("/redirect/" + code + "/store/after")), com::S_OK);
  EXPECT_EQ(request_.StatusCode(), 200);
  EXPECT_TRUE(request_.BodySentWhole());
  EXPECT_EQ(request_.FinalUrl(), server_.Url("/store/after"));
  ASSERT_EQ(events_.redirects.size(), 1u);
  EXPECT_EQ(events_.redirects[0].withBody, c.withBody);

  const std::vector<SeenRequest> log = server_.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].length, options_.bodySize);
  EXPECT_EQ(log[1].method, c.method);
  EXPECT_EQ(log[1].target, "/store/after");
  if (c.withBody) {
    EXPECT_EQ(log[1].length, options_.bodySize);
    // The body arrived again, whole: the server parsed its file.
    EXPECT_NE(events_.body.find(R"("fileName": "a.bin", "size": 2000)"), std::string::npos)
        << events_.body;
  } else {
    EXPECT_EQ(log[1].length, 0u);
    EXPECT_EQ(log[1].contentType, "-");
    EXPECT_EQ(events_.body, "fetched /store/after by GET");
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectStatusTest,
                         testing::Values(RedirectCase{301, "GET", false},
                                         RedirectCase{302, "GET", false},
                                         RedirectCase{303, "GET", false},
                                         RedirectCase{307, "POST", true},
                                         RedirectCase{308, "POST", true}),
                         [](const auto& info) { return std::to_string(info.param.status); });

// Ten hops are followed; the eleventh redirect is not, and the request fails saying so.
TEST_F(RedirectLoginTest, AtMostTenHops) {
  for (const int hops : {10, 11}) {
    SCOPED_TRACE(hops);
    WebServer server;
    Events events;
    net::Request request(events);
    std::string path = "/final";
    for (int i = 0; i < hops; ++i) path = "/redirect/302" + path;
    options_.url = server.Url(path);
    const com::HRESULT result = request.Post(options_);
    const std::vector<SeenRequest> log = server.Log();
    if (hops == 10) {
      EXPECT_EQ(result, com::S_OK);
      EXPECT_EQ(request.StatusCode(), 200);
      EXPECT_EQ(log.size(), 11u);
    } else {
      EXPECT_EQ(result, net::INET_E_REDIRECT_FAILED);
      EXPECT_EQ(request.StatusCode(), 302);
      EXPECT_EQ(log.size(), 11u);
    }
  }
}

// The page's cookie and the visitor's login go to the site they were given for, never along
// a redirect to another one (127.0.0.1 and localhost are two sites to a browser).
TEST_F(RedirectLoginTest, CookiesAndLoginsStayWithTheirSite) {
  options_.cookie = "session=42";
  options_.credentials = net::Credentials("user", "secret");
  const std::string elsewhere = server_.Url("/store", "localhost");
  ASSERT_EQ(Post(server_.Url("/redirect/307/store/here")), com::S_OK);
  ASSERT_EQ(Post(server_.Url("/redirect/307/x?to=" + elsewhere)), com::S_OK);
  const std::vector<SeenRequest> log = server_.Log();
  // Credentials given from the start are offered when the site asks; these pages do not.
  std::vector<std::pair<std::string, std::string>> seen;
  for (const SeenRequest& r : log) seen.emplace_back(r.target, r.cookie);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"/redirect/307/store/here", "session=42"},
                      {"/store/here", "session=42"},
                      {"/redirect/307/x?to=" + elsewhere, "session=42"},
                      {"/store", "-"}}));
}

// A site that asks for a login elsewhere is asked for its own.
TEST_F(RedirectLoginTest, ALoginIsNotSentAlongARedirectToAnotherSite) {
  events_.logins = {net::Credentials("user", "secret"), net::Credentials("user", "secret")};
  const std::string elsewhere = server_.Url("/basic/store", "localhost");
  ASSERT_EQ(Post(server_.Url("/basic/redirect/307/x?to=" + elsewhere)), com::S_OK);
  EXPECT_EQ(request_.StatusCode(), 200);
  ASSERT_EQ(events_.asked.size(), 2u);
  EXPECT_EQ(events_.asked[0].url, server_.Url("/basic/redirect/307/x?to=" + elsewhere));
  EXPECT_EQ(events_.asked[1].url, elsewhere);
  const std::vector<SeenRequest> log = server_.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].target, "/basic/store");
  EXPECT_EQ(log[2].loginScheme, "-");
  EXPECT_EQ(log[3].loginScheme, "Basic");
}

// From a secure site the request never goes on to a plain one; the plain site sees nothing.
TEST_F(RedirectLoginTest, NeverFromHttpsToHttp) {
  testsupport::TempFolder folder;
  int status = -1;
  testsupport::RunCommand(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
          folder.File("key.pem") + " -out " + folder.File("cert.pem") + " 2>/dev/null",
      &status);
  ASSERT_EQ(status, 0);
  ::setenv("SSL_CERT_FILE", folder.File("cert.pem").c_str(), 1);
  WebServer secure(folder.File("cert.pem"), folder.File("key.pem"));
  ASSERT_TRUE(secure.Started());
  const com::HRESULT result = Post(secure.Url("/redirect/302/x?to=" + server_.Url("/final")));
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(result, net::INET_E_REDIRECT_FAILED);
  EXPECT_EQ(request_.StatusCode(), 302);
  EXPECT_EQ(secure.Log().size(), 1u);
  EXPECT_TRUE(server_.Log().empty());
}

// A 401 asks for a login, and the request goes again with it: Basic or Digest as the
// server offers. The file arrives whole with the request that carries the login.
TEST_F(RedirectLoginTest, AServerLoginIsAskedForAndAnswered) {
  for (const std::string scheme : {"Basic", "Digest"}) {
    SCOPED_TRACE(scheme);
    WebServer server;
    Events events;
    events.logins = {net::Credentials("user", "secret")};
    net::Request request(events);
    options_.url = server.Url(scheme == "Basic" ? "/basic/store" : "/digest/store");
    const std::string text = MultipartBody(300000);
    body_ = com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    options_.body = body_.Get();
    options_.bodySize = text.size();
    ASSERT_EQ(request.Post(options_), com::S_OK);
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_TRUE(request.BodySentWhole());
    ASSERT_EQ(events.asked.size(), 1u);
    EXPECT_FALSE(events.asked[0].proxy);
    EXPECT_EQ(events.asked[0].realm, "uploads");
    EXPECT_EQ(events.asked[0].refused, 0);
    EXPECT_NE(events.body.find(R"("fileName": "a.bin", "size": 300000)"), std::string::npos)
        << events.body;
    const std::vector<SeenRequest> log = server.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().loginScheme, "-");
    EXPECT_EQ(log.back().loginScheme, scheme);
    EXPECT_EQ(log.back().length, text.size());
  }
}

// A refused login is asked for again, saying so; declining leaves the refusal as the answer.
TEST_F(RedirectLoginTest, ARefusedLoginIsAskedAgainUntilDeclined) {
  events_.logins = {net::Credentials("user", "wrong")};
  ASSERT_EQ(Post(server_.Url("/digest/store")), com::S_OK);
  EXPECT_EQ(request_.StatusCode(), 401);
  ASSERT_EQ(events_.asked.size(), 2u);
  EXPECT_EQ(events_.asked[0].refused, 0);
  EXPECT_EQ(events_.asked[1].refused, 1);
  EXPECT_EQ(events_.body, "login please");
}

// A proxy's 407 asks for the proxy's login, which then goes with the request.
TEST_F(RedirectLoginTest, AProxyLoginIsAskedForAndAnswered) {
  ::setenv("http_proxy", server_.Url("").c_str(), 1);
  ::setenv("no_proxy", "", 1);
  events_.logins = {net::Credentials("proxy", "pass")};
  const com::HRESULT result = Post(server_.Url("/store"));
  ::unsetenv("http_proxy");
  ::unsetenv("no_proxy");
  ASSERT_EQ(result, com::S_OK);
  EXPECT_EQ(request_.StatusCode(), 200);
  ASSERT_EQ(events_.asked.size(), 1u);
  EXPECT_TRUE(events_.asked[0].proxy);
  EXPECT_EQ(events_.asked[0].realm, "proxy");
  const std::vector<SeenRequest> log = server_.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].proxyLogin);
  EXPECT_TRUE(log[1].proxyLogin);
  EXPECT_EQ(log[1].target, server_.Url("/store"));
}

}  // namespace
