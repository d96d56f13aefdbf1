/*
 * Resolves a table of addresses against an optional base page and compares each result's error,
 * text, scheme and host. Further tests check which schemes count as HTTP, and how Origin and
 * SameOrigin group addresses into sites by scheme, host and port.
 */
#include <gtest/gtest.h>

#include "platform/net/Url.h"

namespace {

// One row of the resolve table; text, scheme and host are compared only when error is None.
struct ResolveCase {
  const char* address;
  const char* base;
  net::Url::Error error;
  const char* text;
  const char* scheme;
  const char* host;
};

// Lets gtest label each parameterized case by its address.
void PrintTo(const ResolveCase& c, std::ostream* out) {
  *out << c.address;
}

class UrlResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(UrlResolveTest, ResolvesAgainstThePage) {
  const ResolveCase& c = GetParam();
  const net::Url url = net::Url::Resolve(c.address, c.base);
  EXPECT_EQ(url.GetError(), c.error) << c.address;
  // A failed resolve has no text, scheme or host worth comparing.
  if (c.error != net::Url::Error::None) return;
  EXPECT_EQ(url.Text(), c.text);
  EXPECT_EQ(url.Scheme(), c.scheme);
  EXPECT_EQ(url.Host(), c.host);
}

using E = net::Url::Error;
// A relative path replaces the base's last segment and drops its query, ".." climbs one folder
// (/a/b/ becomes /a/), and a leading slash starts at the root. The scheme is lowercased but the
// host keeps its case. With no base a relative address gives NoBase, an empty one gives Empty, and
// a space or line break gives Syntax.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlResolveTest,
    testing::Values(ResolveCase{"http://127.0.0.1:8080/up", "", E::None, "http://127.0.0.1:8080/up",
                                "http", "127.0.0.1"},
                    ResolveCase{"upload.php", "http://example.org/gallery/page.html?x=1", E::None,
                                "http://example.org/gallery/upload.php", "http", "example.org"},
                    ResolveCase{"../cgi/up?a=b", "https://example.org/a/b/page.html", E::None,
                                "https://example.org/a/cgi/up?a=b", "https", "example.org"},
                    ResolveCase{"/root", "http://example.org/a/page.html", E::None,
                                "http://example.org/root", "http", "example.org"},
                    ResolveCase{"HTTPS://Example.org/x", "", E::None, "https://Example.org/x",
                                "https", "Example.org"},
                    ResolveCase{"ftp://example.org/file", "", E::None, "ftp://example.org/file",
                                "ftp", "example.org"},
                    ResolveCase{"upload.php", "", E::NoBase, "", "", ""},
                    ResolveCase{"", "http://example.org/", E::Empty, "", "", ""},
                    ResolveCase{"http://exa mple.org/", "", E::Syntax, "", "", ""},
                    ResolveCase{"http://example.org/\r\nX-Evil: 1", "", E::Syntax, "", "", ""}));

TEST(UrlTest, IsHttpOnlyForHttpAndHttps) {
  EXPECT_TRUE(net::Url::Resolve("http://a.b/").IsHttp());
  EXPECT_TRUE(net::Url::Resolve("https://a.b/").IsHttp());
  EXPECT_FALSE(net::Url::Resolve("ftp://a.b/").IsHttp());
  EXPECT_FALSE(net::Url::Resolve("file:///etc/passwd").IsHttp());
}

// A site is scheme, host and port: what a browser keeps cookies and logins apart by.
TEST(UrlTest, SitesAreSchemeHostAndPort) {
  // Origin lowercases the host and writes out the port, filling in 80 for plain http.
  const auto site = [](const char* address) { return net::Url::Resolve(address).Origin(); };
  EXPECT_EQ(site("http://Example.org/a?b"), "http://example.org:80");
  EXPECT_EQ(site("https://example.org:8443/"), "https://example.org:8443");
  const net::Url page = net::Url::Resolve("http://example.org/page.html");
  // Letter case and an explicit default port don't split sites; scheme, port and subdomain each
  // do, and an unresolved address matches nothing.
  EXPECT_TRUE(page.SameOrigin(net::Url::Resolve("HTTP://EXAMPLE.ORG:80/upload")));
  EXPECT_FALSE(page.SameOrigin(net::Url::Resolve("https://example.org/upload")));
  EXPECT_FALSE(page.SameOrigin(net::Url::Resolve("http://example.org:8080/upload")));
  EXPECT_FALSE(page.SameOrigin(net::Url::Resolve("http://uploads.example.org/")));
  EXPECT_FALSE(page.SameOrigin(net::Url::Resolve("upload.php")));
}

}  // namespace
