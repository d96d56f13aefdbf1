#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "upload/testing/Receiver.h"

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

  // Null stores what each property keeps for the null string; a number has no such value.
  for (const auto& [property, stored] :
       {std::pair{"BackgroundColor", R"("Black")"},
        {"PaneLayout", R"("2")"},
        {"FileMask", R"("*.*")"},
        {"PreviewThumbnailActiveSelectionColor", R"("#316ac5")"}}) {
    ASSERT_TRUE(window.Send(std::string(R"({"set":")") + property + R"(","value":null})"));
    EXPECT_EQ(window.ReadAnswer(), R"({"result":null})") << property;
    ASSERT_TRUE(window.Send(std::string(R"({"get":")") + property + R"("})"));
    EXPECT_EQ(window.ReadAnswer(), std::string(R"({"result":)") + stored + "}") << property;
  }
  ASSERT_TRUE(window.Send(R"({"set":"Padding","value":null})"));
  EXPECT_TRUE(window.ReadAnswer().starts_with("{\"error\":"));

  // The end of input leaves the window open and working: SIGTERM still ends it cleanly.
  window.CloseInput();
  EXPECT_EQ(window.ReadLine(std::chrono::milliseconds(300)), "");
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Wait(), 0);
}

// A script that moves the browser to a folder and switches layouts and views chooses no file:
// only the visitor's check boxes put a folder pane's files into the upload list.
TEST(WindowCommandTest, ScriptAloneChoosesNoFile) {
  testsupport::TempFolder temp;
  std::filesystem::create_directory(temp / "files");
  for (const char* name : {"id_rsa", "notes.txt", "photo.jpg"}) {
    testsupport::WriteFile(temp / "files" / name, "private");
  }
  upload::testing::ReceiverOptions options;
  options.dir = temp / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  WindowProcess window({"--json", "--size", "2x2", "--set", "SilentMode=true", "--set",
                        "Action=" + receiver.BaseUrl() + "/upload"});
  ASSERT_TRUE(window.Started());
  ASSERT_NE(window.ReadUntil("InitComplete").find("InitComplete"), std::string::npos);

  const std::string folder = (temp / "files").string();
  ASSERT_TRUE(window.Send(R"({"call":"GoToFolder","args":[")" + folder + R"("]})"));
  ASSERT_EQ(window.ReadAnswer(), R"({"result":true})");
  for (const char* step :
       {R"({"set":"PaneLayout","value":"TwoPanes"})", R"({"call":"Refresh"})",
        R"({"set":"FolderView","value":"Details"})", R"({"set":"PaneLayout","value":"OnePane"})",
        R"({"set":"PaneLayout","value":"TwoPanes"})"}) {
    ASSERT_TRUE(window.Send(step));
    EXPECT_TRUE(window.ReadAnswer().starts_with(R"({"result":)")) << step;
    ASSERT_TRUE(window.Send(R"({"get":"UploadFileCount"})"));
    EXPECT_EQ(window.ReadAnswer(), R"({"result":0})") << "after " << step;
  }
  ASSERT_TRUE(window.Send(R"({"call":"Send"})"));
  std::string refusal = window.ReadUntil("No files to send");
  refusal = refusal.substr(refusal.rfind("\n", refusal.size() - 2) + 1);
  EXPECT_TRUE(refusal.starts_with(R"({"event":"Progress","status":"ERROR")")) << refusal;
  EXPECT_NE(refusal.find(R"("statusText":"No files to send")"), std::string::npos) << refusal;
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Wait(), 0);
  EXPECT_TRUE(receiver.Requests().empty());
}

// A client pairs answers with its lines: every line gets one answer in order, however long it
// is, and a last line without its line end is a line too. Blank lines are no commands.
TEST(WindowCommandTest, EveryLineGetsOneAnswer) {
  WindowProcess window({"--json", "--size", "200x100"});
  ASSERT_TRUE(window.Started());
  ASSERT_NE(window.ReadUntil("InitComplete").find("InitComplete"), std::string::npos);
  ASSERT_TRUE(window.Send(R"({"set":"Padding","value":")" + std::string(5 << 20, '7') + "\"}"));
  ASSERT_TRUE(window.Send(R"({"get":"Padding"})"));
  ASSERT_TRUE(window.Send(" "));
  ASSERT_TRUE(window.Write(R"({"get":"Padding"})"));
  window.CloseInput();
  EXPECT_TRUE(window.ReadAnswer().starts_with(R"({"error":)"));
  EXPECT_EQ(window.ReadAnswer(), R"({"result":5})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":5})");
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
