/*
 * Converts through the Unicode helpers; FromUtf8 always yields a non-null string.
 */
#include "platform/com/Bstr.h"

#include "platform/com/Unicode.h"

namespace com {

Bstr Bstr::FromUtf8(std::string_view utf8) {
  return Bstr(Utf8ToUtf16(utf8));
}

std::string Bstr::ToUtf8() const {
  return Utf16ToUtf8(text_);
}

}  // namespace com
