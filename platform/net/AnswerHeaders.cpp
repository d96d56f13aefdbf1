/*
 * Pulls the status and the login challenges out of raw answer headers by bounded scans over string
 * views, so any bytes give a result and only the realm is copied. StatusOfLine reads one line;
 * ParseLoginChallenge walks a whole header block line by line and merges every matching challenge
 * header into one result.
 */
#include "platform/net/AnswerHeaders.h"

#include <algorithm>
#include <cctype>

namespace net {
namespace {

// Compares ignoring case; the lambda takes unsigned char so that bytes above 127 reach tolower as
// valid values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](unsigned char a, unsigned char b) {
                                                      return std::tolower(a) == std::tolower(b);
                                                    });
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `rest` starts with the scheme name `scheme` as a whole word.
bool NamesScheme(std::string_view rest, std::string_view scheme) {
  // "basic realm=x" and "Basic" at the end of a line match, "basicx" does not: the name must end
  // the text or be followed by a space or CR.
  return StartsWithNoCase(rest, scheme) &&
         (rest.size() == scheme.size() || rest[scheme.size()] == ' ' ||
          rest[scheme.size()] == '\r');
}

}  // namespace

std::int32_t StatusOfLine(std::string_view line) {
  constexpr std::size_t kDigits = 3;
  if (!line.starts_with("HTTP/")) return 0;
  const std::size_t space = line.find(' ');
  // The three digits must fit after the first space, so "HTTP/1.1 20" gives 0.
  if (space == std::string_view::npos || line.size() < space + 1 + kDigits) return 0;
  const std::string_view code = line.substr(space + 1, kDigits);
  if (!std::all_of(code.begin(), code.end(), IsDigit)) return 0;
  // A fourth digit makes no status.
  if (line.size() > space + 1 + kDigits && IsDigit(line[space + 1 + kDigits])) return 0;
  // For "HTTP/1.1 200 OK" the space is at 8, the code is "200" and the result is 2*100+0*10+0 =
  // 200.
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

LoginChallenge ParseLoginChallenge(std::string_view headers, bool proxy) {
  const std::string_view name = proxy ? "proxy-authenticate:" : "www-authenticate:";
  LoginChallenge challenge;
  std::size_t at = 0;
  while (at < headers.size()) {
    std::size_t end = headers.find('\n', at);
    if (end == std::string_view::npos) end = headers.size();
    // Lines are split at LF only, so a CR stays at the end of each line, where NamesScheme accepts
    // it.
    std::string_view line = headers.substr(at, end - at);
    at = end + 1;
    // The header name, colon included, must start the line; its case does not matter.
    if (!StartsWithNoCase(line, name)) continue;
    line.remove_prefix(name.size());
    // Each challenge starts with its scheme: at the start, or after a comma.
    for (std::size_t token = 0; token < line.size();) {
      while (token < line.size() &&
             (line[token] == ' ' || line[token] == '\t' || line[token] == ','))
        ++token;
      const std::string_view rest = line.substr(token);
      // Flags are only ever set, so a scheme named in any matching header stays offered.
      challenge.basic = challenge.basic || NamesScheme(rest, "basic");
      challenge.digest = challenge.digest || NamesScheme(rest, "digest");
      // Every comma-separated token is tested, so parameters such as nonce="b" are tried as scheme
      // names too and simply do not match.
      const std::size_t comma = line.find(',', token);
      token = comma == std::string_view::npos ? line.size() : comma + 1;
    }
    // Only the first realm found is kept; for "Basic realm="Files"" it is Files.
    if (challenge.realm.empty()) {
      constexpr std::string_view kRealm = "realm=\"";
      std::size_t realm = std::string_view::npos;
      for (std::size_t i = 0; i + kRealm.size() <= line.size(); ++i) {
        if (StartsWithNoCase(line.substr(i), kRealm)) {
          realm = i;
          break;
        }
      }
      if (realm != std::string_view::npos) {
        const std::size_t open = realm + kRealm.size();
        // Without a closing quote the realm stays empty, and a later header may still supply it.
        const std::size_t close = line.find('"', open);
        if (close != std::string_view::npos) challenge.realm = line.substr(open, close - open);
      }
    }
  }
  return challenge;
}

}  // namespace net
