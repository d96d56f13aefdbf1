#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace Pixova {

using HRESULT = std::int32_t;

// Where an exception was raised: the qualified function name, the source file and line.
// Built implicitly from std::source_location, so a default argument of
// `Location where = {}` records the caller.
class Location {
 public:
  Location(std::source_location here = std::source_location::current());
  Location(std::u16string_view method, std::u16string_view file, std::int32_t line);
  // A location whose method and file are "undefined".
  static Location Undefined(std::int32_t line = 0);

  const std::u16string& Method() const { return method_; }
  const std::u16string& File() const { return file_; }
  std::int32_t Line() const { return line_; }

 private:
  std::u16string method_;
  std::u16string file_;
  std::int32_t line_ = 0;
};

// The class name and type number of the most derived exception class.
struct ExceptionIdentity {
  std::u16string_view className;
  std::uint32_t typeNumber;
};

// Root of the library's exception tree. Copies, including copies made as this root
// class, keep the class name and type number of the original.
class Exception {
 public:
  Exception(HRESULT code, std::u16string_view message, Location where = {});
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  HRESULT Code() const { return code_; }
  const std::u16string& Message() const { return message_; }
  const std::u16string& File() const { return file_; }
  std::int32_t Line() const { return line_; }
  const std::u16string& Method() const { return method_; }
  const std::u16string& ClassName() const { return class_name_; }
  std::uint32_t TypeNumber() const { return type_number_; }

  // "ClassName: message" in UTF-8, for logs and command-line tools.
  std::string Describe() const;

 protected:
  Exception(ExceptionIdentity identity, HRESULT code, std::u16string message,
            const Location& where);

 private:
  HRESULT code_;
  std::u16string message_;
  std::u16string file_;
  std::int32_t line_;
  std::u16string method_;
  std::u16string class_name_;
  std::uint32_t type_number_;
};

// Messages are cut to this many UTF-16 units, the size of the fixed message buffers.
constexpr std::size_t kMaxMessageLength = 2047;

// The support address named in texts that ask the user to report a fault.
extern const std::u16string_view kSupportContact;

// Fills each "%s" of `pattern` with the next argument, and cuts the result to
// kMaxMessageLength.
std::u16string FormatText(std::u16string_view pattern,
                          std::initializer_list<std::u16string_view> args);
std::u16string ToText(std::int64_t value);
std::u16string ToText(double value, int decimals);

}  // namespace Pixova
