#include <gtest/gtest.h>

#include "platform/net/RetryAfter.h"

namespace {

using namespace std::chrono_literals;

// 2015-10-21 07:28:00 UTC, the "now" the date cases count from.
const auto kNow = std::chrono::system_clock::from_time_t(1445412480);

struct RetryCase {
  const char* headers;
  std::optional<std::chrono::seconds> wait;
};

TEST(RetryAfterTest, SecondsOrADateFromNow) {
  const RetryCase cases[] = {
      {"HTTP/1.1 503 Busy\r\nRetry-After: 120\r\n\r\n", 120s},
      {"HTTP/1.1 429 Slow\r\nretry-after:   7 \r\n\r\n", 7s},
      {"HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:29:30 GMT\r\n\r\n", 90s},
      // The obsolete forms a server may still send.
      {"HTTP/1.1 503 Busy\r\nRetry-After: Wednesday, 21-Oct-15 07:28:10 GMT\r\n\r\n", 10s},
      {"HTTP/1.1 503 Busy\r\nRetry-After: Wed Oct 21 07:28:05 2015\r\n\r\n", 5s},
      // A date gone by asks for no wait; a number too large for a day is a day.
      {"HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:00:00 GMT\r\n\r\n", 0s},
      {"HTTP/1.1 503 Busy\r\nRetry-After: 99999999999999\r\n\r\n", 24h},
      // A date far ahead is that far ahead (the caller caps the wait).
      {"HTTP/1.1 503 Busy\r\nRetry-After: Fri, 31 Dec 9999 23:59:59 GMT\r\n\r\n",
       std::chrono::seconds(253402300799 - 1445412480)},
      {"HTTP/1.1 503 Busy\r\nRetry-After: soon\r\n\r\n", std::nullopt},
      {"HTTP/1.1 503 Busy\r\nRetry-After: -5\r\n\r\n", std::nullopt},
      {"HTTP/1.1 503 Busy\r\nX-Retry-After: 5\r\n\r\n", std::nullopt},
      {"HTTP/1.1 503 Busy\r\n\r\n", std::nullopt},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.headers);
    EXPECT_EQ(net::RetryAfter(c.headers, kNow), c.wait);
  }
}

}  // namespace
