#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace net {

// The wait a Retry-After header of `headers` (an answer's header block) asks for: a number
// of seconds, or an HTTP date counted from `now`. Nothing when there is no such header or
// it says neither; a date in the past asks for no wait.
std::optional<std::chrono::seconds> RetryAfter(
    std::string_view headers,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace net
