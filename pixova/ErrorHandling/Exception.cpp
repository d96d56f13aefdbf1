/*
 * Supports the exception classes: it reduces a compiler-provided function signature to a bare
 * qualified name for Location, cuts messages to kMaxMessageLength UTF-16 units, and fills "%s"
 * patterns for message texts. Exception's protected constructor copies the method, file and line
 * out of the Location, so the Location need not outlive the exception.
 */
#include "pixova/ErrorHandling/Exception.h"

#include <cstdio>

#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

// "void Pixova::Crop::Set(int) const" -> "Pixova::Crop::Set": the name before the first
// parenthesis at template depth 0, without the return type.
std::u16string QualifiedName(std::string_view signature) {
  // Both scans count template-bracket depth, so parentheses and spaces inside template arguments
  // do not end the name. The forward scan finds the parameter list, and the backward scan finds
  // the space before the name.
  int depth = 0;
  std::size_t end = signature.size();
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (c == '(' && depth == 0) {
      end = i;
      break;
    }
  }
  std::size_t start = 0;
  depth = 0;
  for (std::size_t i = end; i-- > 0;) {
    const char c = signature[i];
    if (c == '>') ++depth;
    if (c == '<' && depth > 0) --depth;
    if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  // An empty range, as when the signature begins with '(', keeps the whole signature instead of
  // returning an empty name.
  if (start >= end) return com::Utf8ToUtf16(signature);
  return com::Utf8ToUtf16(signature.substr(start, end - start));
}

std::u16string Cut(std::u16string text) {
  if (text.size() > kMaxMessageLength) {
    std::size_t size = kMaxMessageLength;
    // Never leave half of a surrogate pair at the end.
    if (text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
    text.resize(size);
  }
  return text;
}

}  // namespace

const std::u16string_view kSupportContact = u"support@sendora.dev";

Location::Location(std::source_location here)
    : method_(QualifiedName(here.function_name())),
      file_(com::Utf8ToUtf16(here.file_name())),
      line_(static_cast<std::int32_t>(here.line())) {}

// Empty parts become "undefined", which is how Undefined builds its result.
Location::Location(std::u16string_view method, std::u16string_view file, std::int32_t line)
    : method_(method.empty() ? u"undefined" : method),
      file_(file.empty() ? u"undefined" : file),
      line_(line) {}

Location Location::Undefined(std::int32_t line) {
  return Location(u"", u"", line);
}

// The public constructor stamps the root identity: class name "Exception" and type number 0.
Exception::Exception(HRESULT code, std::u16string_view message, Location where)
    : Exception({u"Exception", 0}, code, std::u16string(message), where) {}

Exception::Exception(ExceptionIdentity identity, HRESULT code, std::u16string message,
                     const Location& where)
    : code_(code),
      message_(Cut(std::move(message))),
      file_(where.File()),
      line_(where.Line()),
      method_(where.Method()),
      class_name_(identity.className),
      type_number_(identity.typeNumber) {}

std::string Exception::Describe() const {
  return com::Utf16ToUtf8(class_name_) + ": " + com::Utf16ToUtf8(message_);
}

std::u16string FormatText(std::u16string_view pattern,
                          std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's' &&
        next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
    // Copying stops once the output passes the limit, and Cut then trims it. A "%s" with no
    // argument left is copied literally and extra arguments are ignored, so pattern "%s of %s"
    // with only "a" gives "a of %s".
    if (out.size() > kMaxMessageLength) break;
  }
  return Cut(std::move(out));
}

std::u16string ToText(std::int64_t value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

std::u16string ToText(double value, int decimals) {
  char text[64];
  // Prints `decimals` digits after the point, so (2.5, 2) gives "2.50".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return com::Utf8ToUtf16(text);
}

}  // namespace Pixova
