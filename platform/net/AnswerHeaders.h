#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// Reading what a server's answer says in its header block (status line first, lines ending
// in CR LF or LF). Everything here reads outside input: any bytes give an answer.

// The status of a status line "HTTP/<version> <three digits>[ <reason>]"; 0 when the line
// carries no such status.
std::int32_t StatusOfLine(std::string_view line);

// What the login challenges of an answer (WWW-Authenticate, or Proxy-Authenticate for a
// proxy) offer: the schemes we answer and the first realm named.
struct LoginChallenge {
  bool basic = false;
  bool digest = false;
  std::string realm;
};
LoginChallenge ParseLoginChallenge(std::string_view headers, bool proxy);

}  // namespace net
