/*
 * Runs the sendora program's upload command as a separate process against a local Receiver, then
 * checks its output, its exit status and the requests the receiver recorded. Each test gets its
 * own temporary folder. It holds the files to upload and the receiver's store, and through TMPDIR
 * the program's own temporary files too. Most tests go through the shell with Run; the interrupt
 * test spawns the program directly so it can signal it mid-run. The exit statuses checked are 0
 * after a complete upload, 1 after a failed one, 2 for bad input and 3 after an interrupt.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "upload/testing/Receiver.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below passes it on so the
// child sees the test's environment.
extern char** environ;

namespace upload {
namespace {

using testing::Receiver;
using testing::ReceiverOptions;

const std::string kSendora = SENDORA_BINARY_DIR "/apps/sendora/sendora";

// Splits at each line feed and drops text after the last one, so "a\nb" gives the single line "a"
// and an empty string gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class UploadCommandTest : public ::testing::Test {
 protected:
  void StartReceiver(ReceiverOptions options = {}) {
    // The receiver's folder is always put under the test's temporary folder, overriding any dir
    // the caller set.
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<Receiver>(options);
    receiver_->Start();
  }

  // The program path and TMPDIR are single-quoted for the shell, but arguments go in as they are,
  // so callers quote paths and values themselves.
  std::string Run(const std::string& arguments, int* status) {
    return testsupport::RunCommand(
        "TMPDIR='" + temp_.Path().string() + "' '" + kSendora + "' upload " + arguments, status);
  }

  std::string File(const std::string& name, const std::string& content) {
    const auto path = temp_ / name;
    testsupport::WriteFile(path, content);
    return path.string();
  }

  testsupport::TempFolder temp_;
  std::unique_ptr<Receiver> receiver_;
};

TEST_F(UploadCommandTest, PrintsOneJsonObjectPerEventAndExitsZeroAfterComplete) {
  StartReceiver();
  const std::string file = File("a.txt", "hello");
  int status = -1;
  const std::string out =
      Run("--json --set Action=. --set UploadThumbnail1FitMode=0 --field 'note=a \"quoted\" value' "
          "--cookie 'id=7' --page-url " +
              receiver_->BaseUrl() + "/page/receive '" + file + "'",
          &status);
  EXPECT_EQ(status, 0) << out;
  const auto lines = Lines(out);
  // At least BeforeUpload, START, one UPLOAD and COMPLETE are expected, hence four lines.
  ASSERT_GE(lines.size(), 4u) << out;
  EXPECT_EQ(lines.front(), "{\"event\":\"BeforeUpload\"}");
  EXPECT_EQ(lines[1],
            "{\"event\":\"Progress\",\"status\":\"START\",\"progressValue\":0,\"valueMax\":0,"
            "\"value\":0,\"statusText\":\"Start\"}");
  EXPECT_NE(lines.back().find("\"status\":\"COMPLETE\""), std::string::npos) << lines.back();
  EXPECT_NE(out.find("\"status\":\"UPLOAD\""), std::string::npos);

  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/page/receive");
  EXPECT_EQ(requests[0].Header("cookie"), "id=7");
  // The embedded double quotes must survive both the shell's single quoting and the form encoding.
  EXPECT_EQ(requests[0].Part("note")->value, "a \"quoted\" value");
  // The uploaded file is the first source part; its size 5 is the length of "hello".
  EXPECT_EQ(requests[0].Part("SourceFile_1")->size, 5u);
}

TEST_F(UploadCommandTest, AFolderAddsItsFilesRecursively) {
  StartReceiver();
  std::filesystem::create_directories(temp_ / "tree" / "sub");
  File("tree/b.txt", "bb");
  File("tree/sub/c.txt", "ccc");
  int status = -1;
  const std::string out = Run(
      "--set Action=" + receiver_->BaseUrl() + "/u '" + (temp_ / "tree").string() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Files from the folder and from its subfolder go in one request, b.txt first and then c.txt.
  EXPECT_EQ(requests[0].Part("FileCount")->value, "2");
  EXPECT_EQ(requests[0].Part("SourceFile_1")->fileName, "b.txt");
  EXPECT_EQ(requests[0].Part("SourceFile_2")->fileName, "c.txt");
  EXPECT_NE(out.find("uploaded 2 files"), std::string::npos) << out;
}

TEST_F(UploadCommandTest, ExitStatusSaysHowTheUploadEnded) {
  ReceiverOptions options;
  // The receiver fails every request this test makes, so the upload ends after a single request
  // with status 1.
  options.failCount = 100;
  StartReceiver(options);
  const std::string file = File("a.txt", "hello");
  int status = -1;
  Run("--set Action=" + receiver_->BaseUrl() + "/u '" + file + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(receiver_->Requests().size(), 1u);

  // A file that cannot be read is reported before anything is sent.
  const std::string out = Run("--set Action=" + receiver_->BaseUrl() + "/u '" + file + "' '" +
                                  (temp_ / "missing.txt").string() + "' 2>&1",
                              &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("missing.txt"), std::string::npos) << out;
  // Still one request in total: the unreadable file stopped this run before anything was sent.
  EXPECT_EQ(receiver_->Requests().size(), 1u);

  // An unknown property name is rejected as bad input with status 2, like the missing file.
  Run("--set Action=" + receiver_->BaseUrl() + "/u --set NoSuchProperty=1 '" + file + "' 2>&1",
      &status);
  EXPECT_EQ(status, 2);
}

TEST_F(UploadCommandTest, InterruptStopsTheUploadAndExitsThree) {
  ReceiverOptions options;
  options.failCount = 100;
  StartReceiver(options);
  const std::string file = File("a.txt", "hello");
  const std::string action = "Action=" + receiver_->BaseUrl() + "/u";
  // Five tries 30 seconds apart keep the program waiting between retries long enough to interrupt
  // it there.
  std::vector<std::string> args{kSendora,
                                "upload",
                                "--json",
                                "--set",
                                action,
                                "--set",
                                "AutoRecoverMaxTriesCount=5",
                                "--set",
                                "AutoRecoverTimeOut=30000",
                                file};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the pipe; standard error stays the test's own.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  // The parent closes its copy of the write end right after spawning, so reads see end of file
  // once the child exits.
  ASSERT_EQ(::posix_spawn(&pid, kSendora.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);

  std::string out;
  char buffer[4096];
  // Reads until a WAITING status shows up. End of file or a read error stops early, and the
  // assertion below then fails with the output so far.
  while (out.find("\"WAITING\"") == std::string::npos) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_NE(out.find("\"WAITING\""), std::string::npos) << out;
  const auto interrupted = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  // Drains the rest until the child's end closes, which happens when it exits.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << out;
  // The interrupt must cut the 30-second retry wait short, well within five seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(5));
  // The last JSON line the program printed must be the CANCEL event.
  EXPECT_NE(Lines(out).back().find("\"status\":\"CANCEL\""), std::string::npos) << out;
}

}  // namespace
}  // namespace upload
