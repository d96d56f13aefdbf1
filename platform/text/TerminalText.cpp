/*
 * Rewrites text for a terminal by decoding it one UTF-8 sequence at a time. DecodeOne gives each
 * sequence's length and code point. A sequence that decodes to a control character becomes an
 * escape, while any other valid sequence is copied unchanged. A byte that starts no valid sequence
 * is escaped alone, and the scan moves on by one byte.
 */
#include "platform/text/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace text {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` and its code point, or 0.
std::size_t DecodeOne(std::string_view text, char32_t& code) {
  // Callers pass non-empty text, since the first byte is read unchecked.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, code points past Unicode, and surrogates: C0 80 decodes to 0, below
  // the two-byte minimum 0x80, so both bytes are escaped one at a time.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  char escape[12];
  while (!text.empty()) {
    char32_t code = 0;
    const std::size_t length = DecodeOne(text, code);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<std::uint8_t>(text[0]));
      safe += escape;
      text.remove_prefix(1);
      continue;
    }
    if (IsControl(code)) {
      std::snprintf(escape, sizeof escape, code < 0x80 ? "\\x%02x" : "\\u%04x",
                    static_cast<unsigned>(code));
      safe += escape;
    } else {
      safe.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return safe;
}

}  // namespace text
