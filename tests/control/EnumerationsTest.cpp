/*
 * Checks the lookups that turn page text into enumeration values and back, the hash algorithm name
 * lookup, and the list splitter. MatchEnumeration accepts a listed word in any letter case, or the
 * value's decimal index, without trimming. Anything else gives that descriptor's own result, which
 * is 0 for ListView and 1 for PaneLayout. PrintEnumerationValue writes the index back in decimal.
 */
#include <gtest/gtest.h>

#include "control/Enumerations.h"
#include "control/SplitList.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

TEST(Enumerations, MatchesWordsAndDigitsWithoutTrimming) {
  struct Case {
    const EnumerationDescriptor& words;
    std::u16string_view text;
    std::int32_t expected;
  } cases[] = {
      {ListViewWords(), u"THUMBNAILS", 0},
      {ListViewWords(), u"Thumbnail", 0},  // no match
      {ListViewWords(), u"details", 3},
      {ListViewWords(), u"Details", 3},
      {ListViewWords(), u"3", 3},
      {ListViewWords(), u"details ", 0},
      {ListViewWords(), u"03", 0},
      {ListViewWords(), u"", 0},
      {PaneLayoutWords(), u"OneTime", 1},  // no match gives TwoPanes
      {PaneLayoutWords(), u"onepane", 0},
      {PaneLayoutWords(), u" 1", 1},
      {PaneLayoutWords(), u"2", 2},
      {PaneLayoutWords(), u"01", 1},
      {BorderStyleWords(), u"fixed3d", 1},
      {BorderStyleWords(), u"FIXEDSINGLE", 2},
      {BorderStyleWords(), u"Sunken", 0},
      {FitModeWords(), u"actualsize", 5},
      {FitModeWords(), u"4", 4},
      {FitModeWords(), u"6", 0},
      {UploadModeWords(), u"Separate", 0},
      {UploadModeWords(), u"0", 0},
      {UploadModeWords(), u"separately", 1},
      {SignatureFilterWords(), u"Images", 2},
      {SignatureFilterWords(), u"2", 2},
      {SignatureFilterWords(), u"Pictures", 2},
      {SignatureFilterWords(), u"known", 1},
      {SignatureFilterWords(), u"0", 0},
      {SpecialFolderWords(), u"mypictures", 5},
      {SpecialFolderWords(), u"5", 5},
      {SpecialFolderWords(), u"/home", 9},
  };
  // For ListView, "03" and "details " both give 0, because digits must match the index exactly and
  // trailing spaces are kept. SignatureFilter maps both "Images" and "Pictures" to 2.
  for (const auto& c : cases) {
    EXPECT_EQ(MatchEnumeration(c.words, c.text), c.expected) << com::Utf16ToUtf8(c.text);
  }
}

TEST(Enumerations, PrintsDecimalAndZeroOutsideTheRange) {
  // Indices outside the descriptor's range print "0". ListView accepts 3, but 4 and -1 both print
  // "0".
  EXPECT_EQ(PrintEnumerationValue(ListViewWords(), 3), u"3");
  EXPECT_EQ(PrintEnumerationValue(ListViewWords(), 4), u"0");
  EXPECT_EQ(PrintEnumerationValue(ListViewWords(), -1), u"0");
  EXPECT_EQ(PrintEnumerationValue(FitModeWords(), 5), u"5");
}

TEST(Enumerations, HashAlgorithmNames) {
  // Names match regardless of letter case but otherwise exactly. "SHA1" and a name with a leading
  // space are refused and give a false result.
  EXPECT_EQ(MatchHashAlgorithm(u"md5"), kCalgMd5);
  EXPECT_EQ(MatchHashAlgorithm(u"Md2"), kCalgMd2);
  EXPECT_EQ(MatchHashAlgorithm(u"SHA"), kCalgSha);
  EXPECT_FALSE(MatchHashAlgorithm(u"SHA1"));
  EXPECT_FALSE(MatchHashAlgorithm(u" md5"));
}

TEST(SplitList, DropsEmptyPiecesAndKeepsBlanks) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"*.jpg;;*.png;", {u"*.jpg", u"*.png"}},
      {u";;;", {}},
      {u"", {}},
      {u" a ; b", {u" a ", u" b"}},
      {u"one", {u"one"}},
  };
  // SplitList splits on ';' by default and drops empty pieces, so ";;;" and "" give no items.
  // Spaces inside each piece are kept, and the second argument picks another separator.
  for (const auto& c : cases) EXPECT_EQ(SplitList(c.text), c.expected) << com::Utf16ToUtf8(c.text);
  EXPECT_EQ(SplitList(u"a,,b", u','), (std::vector<std::u16string>{u"a", u"b"}));
}

}  // namespace
}  // namespace Sendora
