#pragma once

#include <string>
#include <string_view>

namespace text {

// `text` (UTF-8, from anywhere) made safe to print on a terminal: control characters (C0,
// DEL and the C1 range) and bytes that are not valid UTF-8 are written as visible escapes
// ("\x1b", "\u009b"), so that text a server sent cannot move the cursor, change colours or
// the window title, or start a terminal command.
std::string TerminalSafe(std::string_view text);

}  // namespace text
