/*
 * Wraps libcurl's CURLU parser. Resolve loads the base first, and only when the address has no
 * scheme of its own. It then lets curl resolve the address over that base. Finally it copies out
 * the normalised text, the lowered scheme, the host and the port, using the scheme's default port
 * when none is written. Each failure comes back as a Url whose error says why. SameOrigin and
 * Origin then compare or print those parts.
 */
#include "platform/net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Owns a string that curl allocated, so each early return hands it back through curl_free.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

std::string GetPart(CURLU* url, CURLUPart part) {
  CurlText value;
  // A part curl cannot give, such as a missing host, comes back as an empty string rather than an
  // error.
  if (curl_url_get(url, part, &value.text, 0) != CURLUE_OK || !value.text) return {};
  return value.text;
}

// A scheme is a letter, then letters, digits, '+', '-' or '.', up to the first colon: "mailto:x"
// has one, while ":x" and "a/b:c" do not.
bool HasScheme(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(address.begin(), address.begin() + colon,
                     [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                              c == '.';
                     }) &&
         std::isalpha(static_cast<unsigned char>(address[0]));
}

}  // namespace

Url Url::Resolve(std::string_view address, std::string_view base) {
  Url result;
  if (address.empty()) return result;
  // NUL, CR and LF have no place in an address; curl would refuse them, but say so here.
  if (address.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
    result.error_ = Error::Syntax;
    return result;
  }
  UrlHandle url(curl_url());
  if (!url) {
    result.error_ = Error::Syntax;
    return result;
  }
  // CURLU_NON_SUPPORT_SCHEME lets schemes that curl cannot fetch parse too; CURLU_URLENCODE
  // percent-encodes characters such as spaces instead of refusing them.
  const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
  const std::string text(address);
  // An address with its own scheme never reads `base`, so an unusable base cannot make it fail.
  if (!HasScheme(address)) {
    if (base.empty()) {
      result.error_ = Error::NoBase;
      return result;
    }
    const std::string baseText(base);
    // A base that curl refuses is reported as NoBase, the same as no base at all.
    if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), flags) != CURLUE_OK) {
      result.error_ = Error::NoBase;
      return result;
    }
  }
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) {
    result.error_ = Error::Syntax;
    return result;
  }
  result.text_ = GetPart(url.get(), CURLUPART_URL);
  result.scheme_ = GetPart(url.get(), CURLUPART_SCHEME);
  std::transform(result.scheme_.begin(), result.scheme_.end(), result.scheme_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  result.host_ = GetPart(url.get(), CURLUPART_HOST);
  {
    CurlText port;
    if (curl_url_get(url.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        port.text) {
      result.port_ = std::atoi(port.text);
    }
  }
  result.error_ = result.text_.empty() ? Error::Syntax : Error::None;
  return result;
}

bool Url::SameOrigin(const Url& other) const {
  // Host names compare without regard to case.
  return Valid() && other.Valid() && scheme_ == other.scheme_ && port_ == other.port_ &&
         std::equal(
             host_.begin(), host_.end(), other.host_.begin(), other.host_.end(),
             [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

std::string Url::Origin() const {
  if (!Valid()) return {};
  std::string host = host_;
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme_ + "://" + host + ":" + std::to_string(port_);
}

}  // namespace net
