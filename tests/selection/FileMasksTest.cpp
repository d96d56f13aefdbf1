/*
 * Checks selection::FileMasks. WildcardMatch is checked against a table of name, pattern and
 * expected outcome. Update and Matches are checked together with allowed and denied mask lists
 * applied to full paths. Each case is independent, and failures print the name or path so the
 * failing row can be found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/FileMasks.h"

namespace selection {
namespace {

// One row of the wildcard table: a file name, a pattern, and whether they should match.
struct WildcardCase {
  std::u16string name;
  std::u16string pattern;
  bool matches;
};

TEST(FileMasksTest, WildcardMatchesNamesAsTheTableSays) {
  const std::vector<WildcardCase> cases = {
      {u"a.png", u"?.png", true},
      {u"ab.png", u"?.png", false},
      {u"anything", u"*", true},
      {u"", u"*", false},  // an empty name never matches
      {u"a", u"", false},  // nor does an empty pattern
      {u"abxxbc", u"a*b*c", true},
      {u"abc", u"a*b*c", true},
      {u"abcx", u"a*b*c", false},
      {u"aXbYbZc", u"a*b*c", true},  // backtracking past the first "b"
      {u"IMG.JPG", u"*.jpg", true},  // ASCII letters compare without case
      {u"photo.jpeg", u"*.jpg", false},
      {u"x.tar.gz", u"*.gz", true},
      {u"ab", u"a**b", true},
      {u"ab", u"ab*", true},
      {u"a", u"a?", false},
      {u"ÄBC", u"äbc", false},  // only ASCII letters are folded
      {u"mississippi", u"*sip*", true},
      {u"mississippi", u"*ss*ss*ipp?", true},
      {u"mississippi", u"m*x*", false},
  };
  for (const auto& c : cases) {
    // The UTF-16 text is narrowed one code unit at a time, only for the failure message, so
    // non-ASCII rows print garbled but still mark the row.
    EXPECT_EQ(FileMasks::WildcardMatch(c.name, c.pattern), c.matches)
        << std::string(c.name.begin(), c.name.end()) << " / "
        << std::string(c.pattern.begin(), c.pattern.end());
  }
}

// One row of the mask table: the allowed and denied lists, a full path, and whether it should be
// shown.
struct MaskCase {
  std::u16string allowed;
  std::u16string denied;
  std::u16string path;
  bool shown;
};

// Only the part after the last "/" or "\" is matched. A name must match some allowed mask and no
// denied mask. For example, "*.*" needs a dot, so "README" is refused, and a denied "*" beats any
// allowed mask.
TEST(FileMasksTest, AllowedAndDeniedListsDecideTogetherOnTheLastPathPart) {
  const std::vector<MaskCase> cases = {
      {u"*.jpg;*.jpeg", u"*_small.jpg", u"/home/u/IMG.JPG", true},
      {u"*.jpg;*.jpeg", u"*_small.jpg", u"/home/u/photo_small.jpg", false},  // denied wins
      {u"*.jpg;*.jpeg", u"*_small.jpg", u"/home/u/notes.txt", false},
      {u"*.jpg;;*.png;", u"", u"C:\\pics\\a.png", true},  // either separator ends the folder
      {u";", u"", u"/a/b.png", false},                    // an empty list refuses all
      {u"*.*", u"", u"/a/README", false},
      {u"*", u"", u"/a/README", true},
      {u"*.png", u"*", u"/a/b.png", false},
  };
  for (const auto& c : cases) {
    // A fresh FileMasks for each row keeps lists from an earlier row from affecting the next one.
    FileMasks masks;
    masks.Update(c.allowed, c.denied);
    EXPECT_EQ(masks.Matches(c.path), c.shown) << std::string(c.path.begin(), c.path.end());
  }
}

}  // namespace
}  // namespace selection
