#pragma once

#include <string>
#include <string_view>

namespace text {

// `text` (UTF-8) as a quoted JSON string. Bytes that are not valid UTF-8 are written as
// the code point of the byte, so the result is always valid JSON.
std::string JsonString(std::string_view text);

}  // namespace text
