#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace com {

// An automation string: UTF-16 text that may also be null, which script sees as an empty
// string but some properties treat differently from "".
class Bstr {
 public:
  Bstr() = default;  // the null string
  Bstr(std::u16string text) : text_(std::move(text)), null_(false) {}
  Bstr(std::u16string_view text) : text_(text), null_(false) {}
  Bstr(const char16_t* text) : null_(text == nullptr) {
    if (text) text_ = text;
  }

  static Bstr FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

  bool IsNull() const { return null_; }
  // Length in UTF-16 code units; 0 for the null string, as SysStringLen gives it.
  std::size_t Length() const { return text_.size(); }
  bool Empty() const { return text_.empty(); }
  const std::u16string& Text() const { return text_; }
  std::u16string_view View() const { return text_; }

  bool operator==(const Bstr& other) const = default;

 private:
  std::u16string text_;
  bool null_ = true;
};

}  // namespace com
