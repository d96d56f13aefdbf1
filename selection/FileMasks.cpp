#include "selection/FileMasks.h"

#include <algorithm>

namespace selection {
namespace {

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::vector<std::u16string> Split(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(u';', start), text.size());
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool AnyMatches(const std::vector<std::u16string>& patterns, std::u16string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::u16string& pattern) {
    return FileMasks::WildcardMatch(name, pattern);
  });
}

}  // namespace

bool FileMasks::WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
  if (name.empty() || pattern.empty()) return false;
  std::size_t n = 0;
  std::size_t p = 0;
  // Where to resume after a mismatch: the pattern after the last "*" and the name position
  // that star has swallowed up to.
  std::size_t star_p = std::u16string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star_p = ++p;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (star_p != std::u16string_view::npos) {
      p = star_p;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

std::u16string_view FileMasks::NameOf(std::u16string_view path) {
  // A plain backwards scan, as every entry of a folder passes here. Only "/" separates
  // folders: a backslash is an ordinary character of a file name.
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != u'/') --start;
  return path.substr(start);
}

void FileMasks::Update(std::u16string_view allowed, std::u16string_view denied) {
  if (built_ && allowed == allowed_text_ && denied == denied_text_) return;
  allowed_text_ = allowed;
  denied_text_ = denied;
  allowed_ = Split(allowed);
  denied_ = Split(denied);
  built_ = true;
}

bool FileMasks::Matches(std::u16string_view path) const {
  const std::u16string_view name = NameOf(path);
  return AnyMatches(allowed_, name) && !AnyMatches(denied_, name);
}

}  // namespace selection
