/*
 * Checks MakePastedFileName, which builds a .jpg path in a given folder from a name pattern and a
 * time. [Date] and [Time] are filled from the std::tm, a taken name gets a numeric suffix, and a
 * pattern that would leave the folder yields no path. Each test works in its own TempFolder, so
 * the existence checks see only the files that test writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/Unicode.h"
#include "selection/PastedFileName.h"
#include "tests/support/TestSupport.h"

namespace selection {
namespace {

namespace fs = std::filesystem;

// A fixed time lets the expected names be literal; tm_year counts years from 1900 and tm_mon
// counts months from zero, so both differ from the numbers that appear in the names.
std::tm JuneFourteenth() {
  std::tm time{};
  time.tm_year = 2005 - 1900;
  time.tm_mon = 5;
  time.tm_mday = 14;
  time.tm_hour = 16;
  time.tm_min = 45;
  time.tm_sec = 30;
  return time;
}

// Only the exact-case placeholders are replaced, and each occurrence is replaced once, in place.
TEST(PastedFileName, PlaceholdersAreReplacedExactly) {
  testsupport::TempFolder folder;
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Paste_[Date]_[Time]", "Paste_2005-06-14_16-45-30.jpg"},
      {u"Photo", "Photo.jpg"},
      {u"[date] [TIME]", "[date] [TIME].jpg"},  // other letter cases stay
      {u"[Date][Date]", "2005-06-142005-06-14.jpg"},
      // Replacing never searches the inserted text again.
      {u"[Time]Date]", "16-45-30Date].jpg"},
  };
  for (const auto& [pattern, name] : cases) {
    const auto path = MakePastedFileName(pattern, folder.Path(), JuneFourteenth());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder / name);
  }
}

// Suffixes start at _1 and are placed before the extension. With Paste.jpg and Paste_1 to
// Paste_998 taken, the result is Paste_999; once that is taken too, no path is returned, so _999
// is the last suffix tried.
TEST(PastedFileName, TakenNamesGetANumberBeforeTheExtension) {
  testsupport::TempFolder folder;
  const std::tm time = JuneFourteenth();
  testsupport::WriteFile(folder / "Paste_2005-06-14_16-45-30.jpg", "x");
  EXPECT_EQ(*MakePastedFileName(u"Paste_[Date]_[Time]", folder.Path(), time),
            folder / "Paste_2005-06-14_16-45-30_1.jpg");
  testsupport::WriteFile(folder / "Paste.jpg", "x");
  for (int n = 1; n < 999; ++n) {
    testsupport::WriteFile(folder / ("Paste_" + std::to_string(n) + ".jpg"), "x");
  }
  EXPECT_EQ(*MakePastedFileName(u"Paste", folder.Path(), time), folder / "Paste_999.jpg");
  testsupport::WriteFile(folder / "Paste_999.jpg", "x");
  EXPECT_FALSE(MakePastedFileName(u"Paste", folder.Path(), time));
}

// Parent steps, a separator, a bare ".." and an absolute path are all refused; none of them is
// resolved.
TEST(PastedFileName, ANameOutsideTheFolderIsRefused) {
  testsupport::TempFolder folder;
  for (const std::u16string pattern : {u"../escape", u"sub/name", u"..", u"/etc/x"}) {
    EXPECT_FALSE(MakePastedFileName(pattern, folder.Path(), JuneFourteenth()))
        << com::Utf16ToUtf8(pattern);
  }
}

}  // namespace
}  // namespace selection
