#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace upload {

// Writes the framing of a multipart/form-data body (RFC 7578) in the body's code page: the
// header of each part and the closing line. Where the bytes go is the body's business.
class MultipartEncoder {
 public:
  MultipartEncoder(std::string_view boundary, std::uint32_t codePage)
      : boundary_(boundary), code_page_(codePage) {}

  // A text part whole: its header and its value. `first` leaves out the line break that
  // separates a part from the one before. Raises ArgumentException for an empty name.
  std::string TextPart(std::u16string_view name, std::u16string_view value, bool first) const;
  // The header of a file part; its bytes follow it. An empty file name is the field's name,
  // an empty type application/octet-stream. Raises ArgumentException for an empty field name.
  std::string FilePartHeader(std::u16string_view fieldName, std::u16string_view fileName,
                             std::u16string_view contentType, bool first) const;
  std::string ClosingLine(bool first) const;

 private:
  std::string Separator(bool first) const;

  std::string_view boundary_;
  std::uint32_t code_page_;
};

// The text of `value` with `digits` significant digits, as the C runtime's _gcvt writes
// it: always a decimal point, a signed three-digit exponent in exponent form.
std::string FormatReal(double value, int digits);

}  // namespace upload
