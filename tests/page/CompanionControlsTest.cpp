// The two companion controls, made from their tags and driven by page script.
#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

using CompanionControlsTest = PageFixture;

constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0x80004003);

TEST_F(CompanionControlsTest, TheThumbnailControlLoadsItsParametersAndCoercesItsProperties) {
  ASSERT_TRUE(Open("companions.html", 3));
  EXPECT_EQ(Eval("[First.ParentControlName, First.Index, First.Guid, First.View, "
                 "First.BackgroundColor]"),
            R"(["Uploader",-1,"","1","White"])");
  struct Case {
    const char* write;
    const char* read;
    const char* expected;
  };
  const Case cases[] = {
      {"First.Index = 0", "First.Index", "1"},
      {"First.Index = 7", "First.Index", "7"},
      {"First.Index = 100001", "First.Index", "1"},
      {"First.View = 'Details'", "First.View", "\"3\""},
      {"First.View = 'Tiles'", "First.View", "\"0\""},
      {"First.Guid = 'x'.repeat(100)", "First.Guid", "\"\""},
      {"First.Guid = '{1234}'", "First.Guid", "\"{1234}\""},
      {"First.ParentControlName = ''", "First.ParentControlName", "\"Sendora\""},
      {"First.BackgroundColor = 'no colour'", "First.BackgroundColor", "\"White\""},
      {"First.BackgroundColor = null", "First.BackgroundColor", "\"Black\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    EXPECT_EQ(Eval(QStringLiteral("(%1, %2)").arg(c.write, c.read)), c.expected);
  }
}

TEST_F(CompanionControlsTest, TheComboRefusesANegativePaddingAndANullNavigatorName) {
  ASSERT_TRUE(Open("companions.html", 3));
  EXPECT_EQ(Eval("[Folders.AdditionalFolderNavigator, Folders.Padding, Folders.BackgroundColor]"),
            R"(["Pictures",3,"White"])");
  EXPECT_EQ(Eval("errorOf(() => { Folders.Padding = -1; })"), QString::number(kInvalidArgument));
  EXPECT_EQ(Eval("Folders.Padding"), "3");
  EXPECT_EQ(Eval("(Folders.Padding = 501, Folders.Padding)"), "5");
  EXPECT_EQ(Eval("errorOf(() => { Folders.AdditionalFolderNavigator = null; })"),
            QString::number(kNullPointer));
  EXPECT_EQ(Eval("Folders.AdditionalFolderNavigator"), "\"Pictures\"");
  // Any length is stored.
  EXPECT_EQ(Eval("(Folders.AdditionalFolderNavigator = 'n'.repeat(300),"
                 " Folders.AdditionalFolderNavigator.length)"),
            "300");
}

}  // namespace
}  // namespace pagetest
