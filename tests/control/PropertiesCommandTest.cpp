/*
 * Runs the command-line properties command as a separate process and checks what it prints.
 * RunProperties builds the command from the build directory and sends standard error to a file in
 * a fresh temporary folder. It returns the exit status together with standard output, which Lines
 * splits for per-line checks. One test checks that a valid run prints every non-collection
 * property as name=value in table order, with the --set values normalised. The other checks that
 * any bad argument fails with status 2 and prints nothing on standard output.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/PropertyTable.h"
#include "platform/com/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

struct CommandRun {
  int status = -1;
  std::string out;
};

// Runs `sendora properties` with the arguments (quoted by the caller), capturing standard
// output; standard error goes to a file so that the test can tell the two apart.
CommandRun RunProperties(const std::string& arguments, std::string* errors = nullptr) {
  const std::string binary = std::string(SENDORA_BINARY_DIR) + "/apps/sendora/sendora";
  // A folder of its own: the cases run as parallel processes and must not share the file.
  const testsupport::TempFolder folder;
  const std::string errorFile = (folder / "properties.err").string();
  CommandRun run;
  run.out =
      testsupport::RunCommand(binary + " properties " + arguments + " 2>" + errorFile, &run.status);
  if (errors) *errors = testsupport::ReadFile(errorFile);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, and a final line without one is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PropertiesCommand, PrintsEveryPropertyInSlotOrderAfterTheSetPairs) {
  const CommandRun run = RunProperties(
      "--set 'PaneBackgroundColor=#FFFFFF' --set Padding=501 --set FolderView=details "
      "--set 'ButtonSendText=Upload now'");
  ASSERT_EQ(run.status, 0);
  const auto lines = Lines(run.out);
  std::vector<std::string> expectedNames;
  for (const auto& info : Sendora::PropertyTable()) {
    if (info.kind != Sendora::PropertyKind::Collection) {
      expectedNames.push_back(com::Utf16ToUtf8(info.name));
    }
  }
  ASSERT_EQ(lines.size(), expectedNames.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the name before the first '=' is compared, so values may themselves contain '='.
    EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), expectedNames[i]);
  }
  const std::string& out = run.out;
  // The surrounding newlines make each search match a whole line. The --set texts come out as
  // loading stores them: "#FFFFFF" as White, Padding 501 as 5, and details as 3.
  EXPECT_NE(out.find("\nPaneBackgroundColor=White\n"), std::string::npos);
  EXPECT_NE(out.find("\nPadding=5\n"), std::string::npos);
  EXPECT_NE(out.find("\nFolderView=3\n"), std::string::npos);
  EXPECT_NE(out.find("\nButtonSendText=Upload now\n"), std::string::npos);
  EXPECT_NE(out.find("\nVersion=3, 5, 204, 0\n"), std::string::npos);
  EXPECT_NE(out.find("\nEnableRotate=True\n"), std::string::npos);
  EXPECT_EQ(out.find("UploadItems"), std::string::npos);
  // A newline inside a text value prints as a backslash followed by n, which keeps each property
  // on one line.
  EXPECT_NE(out.find("MessageSwitchAnotherFolderWarningText=You are about to switch to another "
                     "folder. This will discard selection from selected files.\\n\\nTo proceed"),
            std::string::npos);
}

TEST(PropertiesCommand, UnknownNamesAndMalformedArgumentsFailWithNothingPrinted) {
  for (const std::string arguments :
       {"--set NoSuchProperty=1", "--set Padding=3 --set Bogus=2", "--set Padding", "--set",
        "--frobnicate", "--set UploadItems=1"}) {
    std::string errors;
    const CommandRun run = RunProperties(arguments, &errors);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_FALSE(errors.empty()) << arguments;
  }
  std::string errors;
  RunProperties("--set NoSuchProperty=1", &errors);
  EXPECT_NE(errors.find("NoSuchProperty"), std::string::npos);
}

}  // namespace
