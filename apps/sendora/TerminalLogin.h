#pragma once

#include <optional>
#include <string_view>

#include "platform/net/RequestEvents.h"

namespace sendora_cli {

// A login given on the command line as NAME[:PASSWORD]. Without a password it is asked on
// the terminal (/dev/tty), without echo; nothing when there is no terminal to ask on. The
// argument's own memory is blanked where it held the password, so that the process list no
// longer shows it.
std::optional<net::Credentials> ReadLoginArgument(std::string_view argument, const char* what);

}  // namespace sendora_cli
