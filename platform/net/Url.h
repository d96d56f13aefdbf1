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
  // The port the address reaches: its own, or its scheme's default; 0 when neither.
  int Port() const { return port_; }
  bool IsHttp() const { return scheme_ == "http" || scheme_ == "https"; }
  // Scheme, host and port alike: what a browser counts as the same site for cookies,
  // logins and answers.
  bool SameOrigin(const Url& other) const;
  // "scheme://host:port", the site a login or a cookie belongs to; empty when not valid.
  std::string Origin() const;

 private:
  Error error_ = Error::Empty;
  std::string text_;
  std::string scheme_;
  std::string host_;
  int port_ = 0;
};

}  // namespace net
