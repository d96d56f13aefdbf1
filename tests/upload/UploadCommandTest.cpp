#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebServer.h"
#include "upload/testing/Receiver.h"

namespace upload {
namespace {

using testing::Receiver;
using testing::ReceiverOptions;

const std::string kSendora = SENDORA_BINARY_DIR "/apps/sendora/sendora";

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
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<Receiver>(options);
    receiver_->Start();
  }

  std::string Run(const std::string& arguments, int* status, const std::string& prefix = "") {
    return testsupport::RunCommand(prefix + "env TMPDIR='" + temp_.Path().string() + "' '" +
                                       kSendora + "' upload " + arguments,
                                   status);
  }

  // What `sendora upload ARGUMENTS` writes on a terminal of its own (tests/support/
  // on_terminal.py, which takes `options` first).
  std::string OnTerminal(const std::string& options, const std::string& arguments) {
    return testsupport::RunCommand("/usr/bin/python3 '" SENDORA_SOURCE_DIR
                                   "/tests/support/on_terminal.py' " +
                                   options + " -- env TMPDIR='" + temp_.Path().string() + "' '" +
                                   kSendora + "' upload " + arguments + " </dev/null");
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
  EXPECT_EQ(requests[0].Part("note")->value, "a \"quoted\" value");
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
  EXPECT_EQ(requests[0].Part("FileCount")->value, "2");
  EXPECT_EQ(requests[0].Part("SourceFile_1")->fileName, "b.txt");
  EXPECT_EQ(requests[0].Part("SourceFile_2")->fileName, "c.txt");
  EXPECT_NE(out.find("uploaded 2 files"), std::string::npos) << out;
}

TEST_F(UploadCommandTest, ExitStatusSaysHowTheUploadEnded) {
  ReceiverOptions options;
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
  EXPECT_EQ(receiver_->Requests().size(), 1u);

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
  testsupport::ChildProcess upload({kSendora, "upload", "--json", "--set", action, "--set",
                                    "AutoRecoverMaxTriesCount=5", "--set",
                                    "AutoRecoverTimeOut=30000", file});
  ASSERT_TRUE(upload.Started());
  std::string out = upload.ReadUntil("\"WAITING\"");
  ASSERT_NE(out.find("\"WAITING\""), std::string::npos) << out;
  const auto interrupted = std::chrono::steady_clock::now();
  upload.Signal(SIGINT);
  out += upload.ReadToEnd();
  EXPECT_EQ(upload.Wait(), 3) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(5));
  EXPECT_NE(Lines(out).back().find("\"status\":\"CANCEL\""), std::string::npos) << out;
}

std::size_t FilesIn(const std::filesystem::path& folder) {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) ++count;
  }
  return count;
}

// Ctrl-C, a terminate request and a hang-up all stop a running upload the same way: the
// request ends, its body (a copy of the files) leaves the temp folder, and the exit says
// "cancelled".
TEST_F(UploadCommandTest, StopSignalsCancelTheUploadAndLeaveNoBodyBehind) {
  // Never accepted: the kernel takes each connection on its behalf, so a request is sent
  // and waits for an answer that never comes.
  const testsupport::LoopbackListener server(4);
  const std::string file = File("a.txt", std::string(5000, 'a'));
  const std::filesystem::path tmp = temp_ / "tmp";
  std::filesystem::create_directory(tmp);
  const std::filesystem::path bodies = tmp / "Sendora_Temp";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    testsupport::ChildProcess upload(
        {kSendora, "upload", "--json", "--set", "Action=" + server.Url("/u"), file},
        {.environment = {"TMPDIR=" + tmp.string()}});
    ASSERT_TRUE(upload.Started());
    std::string out = upload.ReadUntil("\"UPLOAD\"");
    ASSERT_NE(out.find("\"UPLOAD\""), std::string::npos) << out;
    EXPECT_EQ(FilesIn(bodies), 1u);  // the body waits for the server's answer
    upload.Signal(signal);
    out += upload.ReadToEnd();
    EXPECT_EQ(upload.Wait(), 3) << out;  // 128 + the signal when the signal ended it
    EXPECT_NE(Lines(out).back().find("\"status\":\"CANCEL\""), std::string::npos) << out;
    EXPECT_EQ(FilesIn(bodies), 0u);
  }
}

// The server's answer is shown with its control characters escaped: it cannot retitle the
// terminal, recolour it or move its cursor.
TEST_F(UploadCommandTest, TheAnswerIsPrintedWithItsControlCharactersEscaped) {
  const std::string body =
      "\x1b]0;owned\x07\x1b[31mred\xc2\x9b"
      "2J\xff done\r\nsecond line";
  testsupport::ScriptedServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const std::string file = File("a.txt", "hello");
  int status = -1;
  const std::string out = Run("--set Action=" + server.Url("/u") + " '" + file + "'", &status);
  EXPECT_EQ(status, 0) << out;
  // The byte that is not UTF-8 was already the replacement character in the answer's text.
  EXPECT_EQ(out, "uploaded 1 file: \\x1b]0;owned\\x07\\x1b[31mred\\u009b2J\uFFFD done\n");
}

// In JSON mode the texts of the message boxes (a refused file, the end of the upload) come
// as events of their own, before the Progress event that ends the upload.
TEST_F(UploadCommandTest, JsonModeReportsMessageBoxTextsAsEvents) {
  ReceiverOptions options;
  options.failCount = 1;
  StartReceiver(options);
  const std::string first = File("a.txt", "hello");
  const std::string second = File("b.txt", "world");
  const std::string refused =
      "{\"event\":\"Message\",\"text\":\"The file " + second +
      " cannot be selected. Amount of files exceeds the limit (1 files).\"}";
  struct Case {
    const char* label;
    int status;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"refused and failed",
       1,
       {refused,
        "{\"event\":\"Message\",\"text\":\"Sendora encountered some problem. If you see this "
        "message, contact web master.\"}"}},
      {"refused and complete",
       0,
       {refused, "{\"event\":\"Message\",\"text\":\"Upload complete.\"}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int status = -1;
    const std::string out = Run("--json --set MaxFileCount=1 --set Action=" + receiver_->BaseUrl() +
                                    "/u '" + first + "' '" + second + "'",
                                &status);
    EXPECT_EQ(status, c.status) << out;
    std::vector<std::string> messages;
    for (const std::string& line : Lines(out)) {
      if (line.starts_with("{\"event\":\"Message\"")) messages.push_back(line);
    }
    EXPECT_EQ(messages, c.messages) << out;
    EXPECT_EQ(Lines(out).back().find("\"event\":\"Progress\""), 1u) << out;
  }
}

// What is not a regular file is refused at once and by name, before anything is sent: a FIFO
// would otherwise wait for a writer for ever.
TEST_F(UploadCommandTest, WhatIsNotAFileIsRefusedAtOnceByName) {
  StartReceiver();
  const std::string fifo = (temp_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    int status = -1;
    const std::string out = Run("--set Action=" + receiver_->BaseUrl() + "/u '" + path + "' 2>&1",
                                &status, "timeout 20 ");
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("'" + path + "' is a "), std::string::npos) << out;
  }
  EXPECT_TRUE(receiver_->Requests().empty());
}

// A file of /proc says it is empty and has content behind it: it arrives whole.
TEST_F(UploadCommandTest, AFileOfProcArrivesWhole) {
  StartReceiver();
  int status = -1;
  const std::string out =
      Run("--set FileMask=* --set UploadThumbnail1FitMode=0 --set Action=" + receiver_->BaseUrl() +
              "/u /proc/version",
          &status);
  EXPECT_EQ(status, 0) << out;
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto* part = requests[0].Part("SourceFile_1");
  ASSERT_NE(part, nullptr);
  const std::string expected = testsupport::ReadFile("/proc/version");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testsupport::ReadFile(requests[0].folder / part->storedFile), expected);
}

// A file the masks leave out (the default "*.*" wants a dot) is named, not dropped in silence.
TEST_F(UploadCommandTest, AFileTheMasksLeaveOutIsNamed) {
  StartReceiver();
  const std::string kept = File("notes.txt", "kept");
  const std::string left = File("README", "left out");
  int status = -1;
  const std::string out = Run(
      "--set Action=" + receiver_->BaseUrl() + "/u '" + kept + "' '" + left + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("'" + left + "' is not sent"), std::string::npos) << out;
  EXPECT_EQ(out.find("'" + kept + "' is not sent"), std::string::npos) << out;
  ASSERT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(receiver_->Requests()[0].Part("FileCount")->value, "1");
}

// A backslash is an ordinary character of a file name: the whole name goes, and a parser we
// did not write reads it whole.
TEST_F(UploadCommandTest, ABackslashInAFileNameIsSentWhole) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::WebServer server;
  ASSERT_TRUE(server.Started());
  const std::string file = File("a\\b.txt", "slash");
  int status = -1;
  const std::string out = Run(
      "--set UploadThumbnail1FitMode=0 --set Action=" + server.Url("/store") + " '" + file + "'",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(R"("name": "SourceFile_1", "fileName": "a\\b.txt")"), std::string::npos)
      << out;
}

// A login comes from --user; without its password it is asked on the terminal, without echo.
// It never shows in what the command prints, and a refused one is not sent again and again.
TEST_F(UploadCommandTest, UserGivesTheLoginAndAsksForThePasswordOnTheTerminal) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::WebServer server;
  ASSERT_TRUE(server.Started());
  const std::string file = File("a.txt", "hello");
  const std::string action =
      " --set UploadThumbnail1FitMode=0 --set Action=" + server.Url("/digest/store") + " '" + file +
      "'";
  struct Case {
    const char* label;
    std::string out;
    const char* says;
  };
  const Case cases[] = {
      {"in the argument", Run("--user user:secret" + action + " 2>&1", nullptr), "uploaded 1"},
      {"none", Run(action + " 2>&1", nullptr), "give it with --user NAME"},
      {"refused", Run("--user user:wrong" + action + " 2>&1", nullptr), "refused the login"},
      {"asked", OnTerminal("--answer password secret", "--user user" + action), "uploaded 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(c.out.find(c.says), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("secret"), std::string::npos) << c.out;
  }
  // Four runs: each asked once and, given a login, sent it (a refused one at most twice, as
  // libcurl tries a Digest refusal once more itself), never again and again.
  std::vector<std::string> schemes;
  for (const auto& request : server.Log()) schemes.push_back(request.loginScheme);
  EXPECT_EQ(std::count(schemes.begin(), schemes.end(), "-"), 4)
      << ::testing::PrintToString(schemes);
  EXPECT_LE(schemes.size(), 8u) << ::testing::PrintToString(schemes);
  EXPECT_EQ(schemes.back(), "Digest");
}

// On a terminal the command shows one progress line, rewritten in place; not with --quiet,
// --json or when standard error is not a terminal.
TEST_F(UploadCommandTest, ATerminalShowsOneProgressLine) {
  ReceiverOptions options;
  options.delay = std::chrono::milliseconds(300);
  StartReceiver(options);
  const std::string file = File("a.txt", std::string(200000, 'x'));
  const std::string arguments =
      "--set UploadThumbnail1FitMode=0 --set Action=" + receiver_->BaseUrl() + "/u '" + file + "'";
  const std::string shown = OnTerminal("", arguments);
  EXPECT_NE(shown.find("\r[####################] 100%  file 1/1  "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" sent"), std::string::npos) << shown;
  EXPECT_NE(shown.find("uploaded 1 file"), std::string::npos) << shown;
  for (const std::string& quiet : {std::string("--quiet "), std::string("--json ")}) {
    SCOPED_TRACE(quiet);
    const std::string out = OnTerminal("", quiet + arguments);
    EXPECT_EQ(out.find("\r["), std::string::npos) << out;
  }
  int status = -1;
  const std::string piped = Run(arguments + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(piped.find("\r"), std::string::npos) << piped;
}

}  // namespace
}  // namespace upload
