#pragma once

#include <string>
#include <string_view>

namespace net {

// An absolute URL parsed with libcurl's URL parser.
class Url final {
 public:
  enum class Error { None, Empty, Syntax, NoBase };

  // Parses `address`; a relative address resolves against `base` (an absolute URL, or
  // empty for none). Check Valid() / GetError() before using the parts.
  static Url Resolve(std::string_view address, std::string_view base = {});

  bool Valid() const { return error_ == Error::None; }
  Error GetError() const { return error_; }
  const std::string& Text() const { return text_; }      // the normalised absolute form
  const std::string& Scheme() const { return scheme_; }  // lower case
  const std::string& Host() const { return host_; }
  bool IsHttp() const { return scheme_ == "http" || scheme_ == "https"; }

 private:
  Error error_ = Error::Empty;
  std::string text_;
  std::string scheme_;
  std::string host_;
};

}  // namespace net
