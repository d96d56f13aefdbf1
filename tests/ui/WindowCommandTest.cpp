#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

const std::string kSendora = std::string(SENDORA_BINARY_DIR) + "/apps/sendora/sendora";

// `sendora window` as a child process; the test writes its commands and reads its answers.
class WindowProcess : public testsupport::ChildProcess {
 public:
  explicit WindowProcess(std::vector<std::string> args)
      : ChildProcess(Arguments(std::move(args)), Options{.environment = {}, .input = true}) {}

  // The next line that is not an event.
  std::string ReadAnswer() {
    std::string line;
    do {
      line = ReadLine();
    } while (line.starts_with("{\"event\""));
    return line;
  }

 private:
  static std::vector<std::string> Arguments(std::vector<std::string> args) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    args.insert(args.begin(), {kSendora, "window"});
    return args;
  }
};

TEST(WindowCommandTest, AnswersScriptCommandsInOrderAndEndsOnSigterm) {
  WindowProcess window({"--json", "--size", "640x480", "--set", "ShowStatusPane=true"});
  ASSERT_TRUE(window.Started());
  const std::string startup = window.ReadUntil("InitComplete");
  ASSERT_NE(startup.find("InitComplete"), std::string::npos) << startup;
  EXPECT_TRUE(startup.starts_with("{\"event\":\"ViewChange\",\"pane\":\"0\"}\n")) << startup;

  ASSERT_TRUE(window.Send(R"({"get":"ShowStatusPane"})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":true})");
  // A put is coerced as a page's put is: 501 is out of range and becomes 5.
  ASSERT_TRUE(window.Send(R"({"set":"Padding","value":501})"));
  ASSERT_TRUE(window.Send(R"({"get":"Padding"})"));
  ASSERT_TRUE(window.Send(R"({"set":"Padding","value":7})"));
  ASSERT_TRUE(window.Send(R"({"get":"Padding"})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":5})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":7})");
  // The window read back its tree width from the layout of a 640-pixel control.
  ASSERT_TRUE(window.Send(R"({"set":"TreePaneWidth","value":4000})"));
  ASSERT_TRUE(window.Send(R"({"get":"TreePaneWidth"})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  const std::string width = window.ReadAnswer();
  EXPECT_NE(width, R"({"result":4000})");
  EXPECT_TRUE(width.starts_with(R"({"result":)")) << width;

  // Bad lines get an error line each and change nothing.
  for (const char* bad : {"not json", "[1,2]", R"({"get":42})", R"({"set":"Padding"})",
                          R"({"get":"NoSuchProperty"})", R"({"set":"Padding","value":[1]})",
                          R"({"call":"AddField","args":"x"})", R"({"fly":"away"})"}) {
    ASSERT_TRUE(window.Send(bad));
    EXPECT_TRUE(window.ReadAnswer().starts_with("{\"error\":")) << bad;
  }
  ASSERT_TRUE(window.Send(R"({"get":"Padding"})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":7})");
  ASSERT_TRUE(window.Send(R"({"call":"AddField","args":["name","value"]})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  ASSERT_TRUE(window.Send(R"({"get":"Version"})"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":"3, 5, 204, 0"})");

  // The end of input leaves the window open and working: SIGTERM still ends it cleanly.
  window.CloseInput();
  EXPECT_EQ(window.ReadLine(std::chrono::milliseconds(300)), "");
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Wait(), 0);
}

TEST(WindowCommandTest, RefusesBadArguments) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--size", "0x10"},
                                        {"--size", "wide"},
                                        {"--set", "NoSuchProperty=1"},
                                        {"--frobnicate"}}) {
    WindowProcess window(args);
    ASSERT_TRUE(window.Started());
    EXPECT_EQ(window.Wait(), 2) << args[0];
  }
}

}  // namespace
