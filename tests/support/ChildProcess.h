#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// A program run as a child process with its standard output on a pipe the test reads, and on
// request its standard input on a pipe the test writes. Every read waits at most a time-out,
// so a program that hangs fails the test instead of hanging it. A child still running when
// the object goes is killed.
class ChildProcess {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{20000};

  struct Options {
    // NAME=value entries laid over the test's own environment.
    std::vector<std::string> environment;
    // Whether the test writes the child's standard input (Send, CloseInput); otherwise the
    // child inherits the test's.
    bool input = false;
  };

  // argv[0] is the program's path.
  explicit ChildProcess(std::vector<std::string> argv) : ChildProcess(std::move(argv), Options{}) {}
  ChildProcess(std::vector<std::string> argv, const Options& options) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (options.input && ::pipe2(in, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (options.input) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);

    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = Environment(options.environment);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);

    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    if (options.input) {
      ::close(in[0]);
      input_ = in[1];
    }
  }
  ~ChildProcess() {
    CloseInput();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Writes `line` and a line end to the child's standard input; false when it could not.
  [[nodiscard]] bool Send(const std::string& line) { return Write(line + "\n"); }
  // Writes `data` as it is to the child's standard input.
  [[nodiscard]] bool Write(const std::string& data) {
    return input_ >= 0 &&
           ::write(input_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
  // The end of the child's input.
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // The next line of output without its line end, or "" after the time-out or at the end.
  std::string ReadLine(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos) {
      if (!ReadMore(deadline)) return "";
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
  }
  // All output up to and including the first line that contains `text`, line ends kept; what
  // came before the time-out or the end when `text` never came.
  std::string ReadUntil(const std::string& text,
                        std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string out;
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end == std::string::npos) {
        if (ReadMore(deadline)) continue;
        out += buffer_;
        buffer_.clear();
        return out;
      }
      const std::string line = buffer_.substr(0, end + 1);
      buffer_.erase(0, end + 1);
      out += line;
      if (line.find(text) != std::string::npos) return out;
    }
  }
  // The rest of the output, up to the child closing it (or the time-out).
  std::string ReadToEnd(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadMore(deadline)) {
    }
    std::string out;
    out.swap(buffer_);
    return out;
  }

  // Sends `signal` to the child (Wait then reaps it).
  void Signal(int signal) {
    if (pid_ > 0 && !waited_) ::kill(pid_, signal);
  }
  // Waits for the child to end: its exit status, or 128 + the signal that ended it (as a
  // shell reports it), or -1 when there is no child. `usage`, when given, receives what the
  // child used (its peak resident size among it).
  int Wait(rusage* usage = nullptr) {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (::wait4(pid_, &status, 0, usage) != pid_) return -1;
    waited_ = true;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool replaced = false;
      for (const std::string& override : overrides) {
        replaced = replaced || override.substr(0, override.find('=')) == name;
      }
      if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), overrides.begin(), overrides.end());
    return environment;
  }

  // Appends what the child writes next to the buffer; false at the end of its output or when
  // nothing came before `deadline`.
  bool ReadMore(std::chrono::steady_clock::time_point deadline) {
    if (output_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{output_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  bool waited_ = false;
};

}  // namespace testsupport
