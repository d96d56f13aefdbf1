/*
 * Checks the parsing of a status line into a number, and of a 401 or 407 header block into the
 * login schemes offered and a realm.
 */
#include <gtest/gtest.h>

#include "platform/net/AnswerHeaders.h"

namespace net {
namespace {

// A status is three digits after the version; anything else is no status, so that a line a
// server made up never turns into a number it did not send.
TEST(AnswerHeadersTest, StatusIsThreeDigitsAfterTheVersion) {
  const struct {
    const char* line;
    std::int32_t status;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200},
      {"HTTP/2 404 \r\n", 404},
      {"HTTP/1.0 302", 302},
      {"HTTP/1.1 20 Short\r\n", 0},
      {"HTTP/1.1 2000 Long\r\n", 0},
      {"HTTP/1.1 99999999999999999999 Huge\r\n", 0},
      {"HTTP/1.1 -200\r\n", 0},
      {"HTTP/1.1\r\n", 0},
      {"Location: HTTP/1.1 200\r\n", 0},
  };
  // The last case gives 0 because the version must open the line, not appear inside a header.
  for (const auto& c : cases) EXPECT_EQ(StatusOfLine(c.line), c.status) << c.line;
}

TEST(AnswerHeadersTest, ChallengesNameTheirSchemesAndTheFirstRealm) {
  const struct {
    const char* headers;
    bool proxy;
    bool basic;
    bool digest;
    const char* realm;
  } cases[] = {
      {"HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=\"a\", qop=\"auth\"\r\n"
       "www-authenticate: Basic REALM=\"b\"\r\n\r\n",
       false, true, true, "a"},
      {"HTTP/1.1 401 X\r\nWWW-Authenticate: Negotiate, Basic realm=\"r\"\r\n", false, true, false,
       "r"},
      {"HTTP/1.1 401 X\r\nWWW-Authenticate: Basically realm=\"r\"\r\n", false, false, false, "r"},
      {"HTTP/1.1 407 X\r\nProxy-Authenticate: Basic realm=\"p\r\n", true, true, false, ""},
      {"HTTP/1.1 407 X\r\nWWW-Authenticate: Basic realm=\"s\"\r\n", true, false, false, ""},
  };
  for (const auto& c : cases) {
    // The first case shows that header names match in any case and only the first realm counts;
    // "Basically" is no Basic, though its realm is read; an unclosed quote gives no realm; and a
    // proxy parse ignores WWW-Authenticate.
    const LoginChallenge challenge = ParseLoginChallenge(c.headers, c.proxy);
    EXPECT_EQ(challenge.basic, c.basic) << c.headers;
    EXPECT_EQ(challenge.digest, c.digest) << c.headers;
    EXPECT_EQ(challenge.realm, c.realm) << c.headers;
  }
}

}  // namespace
}  // namespace net
