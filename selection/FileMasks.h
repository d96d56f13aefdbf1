#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace selection {

// The file filters by name: the allowed and the denied wildcard lists of FileMask and
// DeniedFileMask, each the text split on ";" with empty pieces dropped.
class FileMasks final {
 public:
  // "*" matches any run of characters, "?" exactly one, anything else itself with ASCII
  // letters folded; the whole name must be consumed. An empty name or pattern never matches.
  static bool WildcardMatch(std::u16string_view name, std::u16string_view pattern);
  // The text after the last "\" or "/".
  static std::u16string_view NameOf(std::u16string_view path);

  // Rebuilds the lists when the property texts changed.
  void Update(std::u16string_view allowed, std::u16string_view denied);
  // True when some allowed pattern matches the name and no denied one does. An empty allowed
  // list refuses every file.
  bool Matches(std::u16string_view path) const;

 private:
  std::u16string allowed_text_;
  std::u16string denied_text_;
  bool built_ = false;
  std::vector<std::u16string> allowed_;
  std::vector<std::u16string> denied_;
};

}  // namespace selection
