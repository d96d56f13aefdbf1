/*
 * Builds the byte strings that frame a multipart/form-data body, all in the code page given at
 * construction. Each part starts with Separator. A text part carries its converted value straight
 * after its header, while a file part gets only its header and the caller writes the file's bytes
 * after it. ClosingLine ends the body. Field and file names go through EscapeHeaderText before
 * conversion, and FormatReal writes doubles in a fixed exponent style for text fields.
 */
#include "upload/MultipartEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/text/CodePage.h"

namespace upload {

namespace {

// A quote or line break in a name must not end the quoted string or open a header:
// escaped as HTML forms do (RFC 7578).
std::u16string EscapeHeaderText(std::u16string_view text) {
  // Each quote, CR or LF becomes its percent form, so `a"b` turns into `a%22b`; all other
  // characters, percent signs included, are copied unchanged.
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'"':
        out += u"%22";
        break;
      case u'\r':
        out += u"%0D";
        break;
      case u'\n':
        out += u"%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string MultipartEncoder::Separator(bool first) const {
  // The first part has no leading CRLF because the body opens with the boundary line. On every
  // later part the CRLF ends the previous part's data, so with boundary "xyz" the result is
  // "--xyz" and then "\r\n--xyz".
  std::string line = first ? "" : "\r\n";
  line += "--";
  line += boundary_;
  return line;
}

std::string MultipartEncoder::TextPart(std::u16string_view name, std::u16string_view value,
                                       bool first) const {
  if (name.empty())
    Pixova::Raise(Pixova::ArgumentException(u"strFieldName", u"it shouldn't be empty"));
  // Only the name is escaped, because it sits inside a quoted header string; the value is the
  // part's content and is only converted to the code page.
  return Separator(first) + "\r\nContent-Disposition: form-data; name=\"" +
         text::ConvertToCodePage(EscapeHeaderText(name), code_page_) +
         "\"\r\nContent-Type: text/plain; charset=" + text::GetCharsetName(code_page_) +
         "; Content-Transfer-Encoding: 8bit\r\n\r\n" + text::ConvertToCodePage(value, code_page_);
}

std::string MultipartEncoder::FilePartHeader(std::u16string_view fieldName,
                                             std::u16string_view fileName,
                                             std::u16string_view contentType, bool first) const {
  if (fieldName.empty())
    Pixova::Raise(Pixova::ArgumentException(u"FieldName", u"it shouldn't be empty"));
  const std::string name = text::ConvertToCodePage(EscapeHeaderText(fieldName), code_page_);
  // An empty file name reuses the already escaped and converted field name.
  const std::string file =
      fileName.empty() ? name : text::ConvertToCodePage(EscapeHeaderText(fileName), code_page_);
  const std::string type = contentType.empty() ? std::string("application/octet-stream")
                                               : text::ConvertToCodePage(contentType, code_page_);
  return Separator(first) + "\r\nContent-Disposition: form-data; name=\"" + name +
         "\"; filename=\"" + file + "\"\r\nContent-Type: " + type +
         "; charset=" + text::GetCharsetName(code_page_) +
         "; Content-Transfer-Encoding: binary\r\n\r\n";
}

std::string MultipartEncoder::ClosingLine(bool first) const {
  // With boundary "xyz", a closing line that is not first reads "\r\n--xyz--\r\n".
  return Separator(first) + "--\r\n";
}

std::string FormatReal(double value, int digits) {
  // NaN and the infinities are returned before snprintf, so the exponent parsing below only sees
  // finite output.
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  char buffer[160];
  // A digit count of zero or less is treated as 1.
  std::snprintf(buffer, sizeof buffer, "%.*g", std::max(digits, 1), value);
  std::string text = buffer;
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // snprintf may print no point, as in "100" or "1e+10". A point is added to get "100." and
  // "1.e+010".
  if (mantissa.find('.') == std::string::npos) mantissa += '.';
  if (e == std::string::npos) return mantissa;
  // Skipping two characters passes over the 'e' and the sign. The exponent is then padded to three
  // digits and the sign is put back from text[e + 1], so "1.2e+03" becomes "1.2e+003".
  std::string exponent = text.substr(e + 2);
  while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
  return mantissa + "e" + text[e + 1] + exponent;
}

}  // namespace upload
