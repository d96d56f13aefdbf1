/*
 * Quotes a byte string as a JSON string literal, escaping quotes, backslashes and control bytes,
 * and passing multi-byte UTF-8 sequences through whole.
 */
#include "platform/text/JsonText.h"

#include <cstdio>

namespace text {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Printable ASCII, DEL (0x7F) included, falls to the else branch and is copied as it is.
        if (c < 0x20 || c >= 0x80) {
          // Valid UTF-8 sequences pass; other bytes are written as the code point of
          // the byte, so the file stays valid JSON.
          std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
          bool valid = c >= 0x80 && length > 0 && i + length <= text.size();
          for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
          if (valid) {
            out.append(text.substr(i, length));
            i += length - 1;
          } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
          }
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace text
