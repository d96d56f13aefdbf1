#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kSendora = std::string(SENDORA_BINARY_DIR) + "/apps/sendora/sendora";

// `sendora window` as a child process with its standard input and output on pipes.
class WindowProcess {
 public:
  explicit WindowProcess(std::vector<std::string> args) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    args.insert(args.begin(), {kSendora, "window"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::posix_spawn(&pid_, kSendora.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~WindowProcess() {
    CloseInput();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }
  void Send(const std::string& line) {
    const std::string data = line + "\n";
    ASSERT_EQ(::write(input_, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The next line of output, or "" after the time-out or at the end.
  std::string ReadLine(int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd fd{output_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      const ssize_t count = ::read(output_, chunk, sizeof chunk);
      if (count <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(count));
    }
  }
  // The next line that is not an event.
  std::string ReadAnswer() {
    std::string line;
    do {
      line = ReadLine();
    } while (line.starts_with("{\"event\""));
    return line;
  }
  // Lines up to and including the first that contains `text`; empty when it never came.
  std::vector<std::string> ReadUntil(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
      lines.push_back(line);
      if (line.find(text) != std::string::npos) return lines;
    }
    return {};
  }
  // Sends `signal` and returns the exit status, or -1 when the program did not end normally.
  int Signal(int signal) {
    ::kill(pid_, signal);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  bool waited_ = false;
};

TEST(WindowCommandTest, AnswersScriptCommandsInOrderAndEndsOnSigterm) {
  WindowProcess window({"--json", "--size", "640x480", "--set", "ShowStatusPane=true"});
  ASSERT_TRUE(window.Started());
  const auto startup = window.ReadUntil("InitComplete");
  ASSERT_FALSE(startup.empty()) << "no InitComplete";
  EXPECT_EQ(startup.front(), "{\"event\":\"ViewChange\",\"pane\":\"0\"}");

  window.Send(R"({"get":"ShowStatusPane"})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":true})");
  // A put is coerced as a page's put is: 501 is out of range and becomes 5.
  window.Send(R"({"set":"Padding","value":501})");
  window.Send(R"({"get":"Padding"})");
  window.Send(R"({"set":"Padding","value":7})");
  window.Send(R"({"get":"Padding"})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":5})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":7})");
  // The window read back its tree width from the layout of a 640-pixel control.
  window.Send(R"({"set":"TreePaneWidth","value":4000})");
  window.Send(R"({"get":"TreePaneWidth"})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  const std::string width = window.ReadAnswer();
  EXPECT_NE(width, R"({"result":4000})");
  EXPECT_TRUE(width.starts_with(R"({"result":)")) << width;

  // Bad lines get an error line each and change nothing.
  for (const char* bad : {"not json", "[1,2]", R"({"get":42})", R"({"set":"Padding"})",
                          R"({"get":"NoSuchProperty"})", R"({"set":"Padding","value":[1]})",
                          R"({"call":"AddField","args":"x"})", R"({"fly":"away"})"}) {
    window.Send(bad);
    EXPECT_TRUE(window.ReadAnswer().starts_with("{\"error\":")) << bad;
  }
  window.Send(R"({"get":"Padding"})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":7})");
  window.Send(R"({"call":"AddField","args":["name","value"]})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":null})");
  window.Send(R"({"get":"Version"})");
  EXPECT_EQ(window.ReadAnswer(), R"({"result":"3, 5, 204, 0"})");

  // The end of input leaves the window open and working: SIGTERM still ends it cleanly.
  window.CloseInput();
  EXPECT_EQ(window.ReadLine(300), "");
  EXPECT_EQ(window.Signal(SIGTERM), 0);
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
