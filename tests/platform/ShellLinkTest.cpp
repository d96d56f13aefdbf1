#include "platform/shell/ShellLink.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace shell {
namespace {

using namespace std::string_literals;

// A `.desktop` file leads somewhere only as a Link to a local address, and only to the path
// it names: escapes decoded, "." and ".." resolved, and no NUL that would make the system
// open another file than the one named.
TEST(ShellLinkTest, DesktopFilesLeadOnlyToTheLocalPathTheyName) {
  const struct {
    std::string content;
    const char* target;  // null: no link
  } cases[] = {
      {"[Desktop Entry]\r\nType=Link\r\nURL=file:///srv/My%20Photos/../Pictures/./2026\r\n",
       "/srv/Pictures/2026"},
      {"[Desktop Entry]\nURL=file://localhost/srv/share\nType=Link\n", "/srv/share"},
      {"[Desktop Entry]\nType=Application\nURL=file:///srv/share\n", nullptr},
      {"[Desktop Entry]\nType=Link\nURL=http://example.test/\n", nullptr},
      {"[Desktop Entry]\nType=Link\nURL=file:///srv/share%2\n", nullptr},
      {"[Desktop Entry]\nType=Link\nURL=file:///etc/passwd%00.jpg\n", nullptr},
      {"[Desktop Entry]\nType=Link\nURL=file:///etc/passwd\0.jpg\n"s, nullptr},
  };
  testsupport::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    testsupport::WriteFile(folder / "link.desktop", c.content);
    const auto target = ShellLink::Target(folder / "link.desktop");
    EXPECT_EQ(target.value_or("(none)").string(), c.target ? c.target : "(none)");
    EXPECT_EQ(ShellLink::IsLink(folder / "link.desktop"), c.target != nullptr);
  }
}

}  // namespace
}  // namespace shell
