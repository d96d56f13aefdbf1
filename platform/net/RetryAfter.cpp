/*
 * Scans an answer's header block one line at a time for a Retry-After header, matched without
 * regard to case, and turns its value into a wait. A value of digits is taken as seconds; anything
 * else goes to curl_getdate as a date and is counted from `now`. The first such header decides,
 * even when its value is empty or unreadable.
 */
#include "platform/net/RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace net {

namespace {

// Lower case, so the match needs to lower only the header's own characters; the colon is part of
// it, so a longer header name that starts the same way is not taken.
constexpr std::string_view kName = "retry-after:";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::optional<std::chrono::seconds> RetryAfter(std::string_view headers,
                                               std::chrono::system_clock::time_point now) {
  for (std::size_t at = 0; at < headers.size();) {
    std::size_t end = headers.find('\n', at);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(at, end - at);
    at = end + 1;
    if (line.size() < kName.size() ||
        !std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      continue;
    }
    line.remove_prefix(kName.size());
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    // An empty value ends the search with nothing; later Retry-After lines are not looked at.
    if (line.empty()) return std::nullopt;
    if (std::all_of(line.begin(), line.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
      // Anything longer than a day's worth of digits is as good as a day.
      if (line.size() > 9) return std::chrono::hours(24);
      // At most nine digits, so stol fits even a 32-bit long: "120" gives 120 seconds, while ten
      // digits or more give 24 hours.
      return std::chrono::seconds(std::stol(std::string(line)));
    }
    const time_t when = curl_getdate(std::string(line).c_str(), nullptr);
    if (when < 0) return std::nullopt;
    // In seconds: a date centuries ahead does not fit the clock's own finer count.
    const auto wait = std::chrono::seconds(when) -
                      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    // A date already past gives zero rather than a negative wait: a date 5 s before `now` gives 0.
    return std::max(wait, std::chrono::seconds(0));
  }
  return std::nullopt;
}

}  // namespace net
