#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/net/AnswerHeaders.h"
#include "platform/net/RetryAfter.h"

// A server's answer header block as the transport reads it: the status of every line that
// could be a status line, the login challenges of a server and of a proxy, and the wait a
// Retry-After asks for.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view headers(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at <= headers.size();) {
    std::size_t end = headers.find('\n', at);
    if (end == std::string_view::npos) end = headers.size();
    const std::int32_t status = net::StatusOfLine(headers.substr(at, end - at));
    if (status < 0 || status > 999) __builtin_trap();
    at = end + 1;
  }
  for (const bool proxy : {false, true}) {
    const net::LoginChallenge challenge = net::ParseLoginChallenge(headers, proxy);
    if (challenge.realm.size() > headers.size()) __builtin_trap();
  }
  // A fixed moment, so that a date's wait is the same in every run.
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  if (const auto wait = net::RetryAfter(headers, now); wait && wait->count() < 0) {
    __builtin_trap();
  }
  return 0;
}
