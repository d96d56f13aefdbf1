/*
 * Runs the sendora binary's serve subcommand as a child process and posts to it with the real
 * Uploader. The tests check the answers it gives and the numbered request folders it writes.
 * Outcome records the status and body from whichever of OnPackageSent or OnError fires. PostTo
 * sends one text field and one file per package.
 */
#include <gtest/gtest.h>

#include "platform/com/Unicode.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "upload/UploadCallback.h"
#include "upload/Uploader.h"

namespace {

const std::string kSendora = std::string(SENDORA_BINARY_DIR) + "/apps/sendora/sendora";

class Outcome final : public upload::UploadCallback {
 public:
  std::int32_t status = 0;
  std::string body;
  void OnProgress(std::uint64_t, std::uint64_t, std::u16string_view, upload::ItemHolder*) override {
  }
  void OnPackageSent(std::int32_t s, std::u16string_view, std::u16string_view b) override {
    status = s;
    body = com::Utf16ToUtf8(b);
  }
  void OnError(std::int32_t s, std::u16string_view, std::u16string_view b, com::HRESULT) override {
    status = s;
    body = com::Utf16ToUtf8(b);
  }
};

Outcome PostTo(int port, const std::filesystem::path& file) {
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  uploader->AddStringValue(u"Description_1", u"first", nullptr);
  uploader->AddFile(u"SourceFile_1", com::Utf8ToUtf16(file.string()), u"text/plain");
  // Upload throws when the package fails, and the throw is swallowed so the status and body
  // recorded by OnError still come back.
  try {
    uploader->Upload(com::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port) + "/in"));
  } catch (...) {
  }
  return outcome;
}

TEST(ServeCommandTest, StoresEveryRequestAndFailsTheFirstOnesOnRequest) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  const auto dir = folder / "store";
  // The first line `sendora serve` prints is its port.
  testsupport::ChildProcess serve(
      {kSendora, "serve", "--port", "0", "--dir", dir.string(), "--fail", "1", "--status", "502"});
  // With port 0 the server picks its own port and prints it first. atoi yields 0 on a non-numeric
  // line, which the ASSERT_GT catches.
  const int port = std::atoi(serve.ReadLine().c_str());
  ASSERT_GT(port, 0);
  EXPECT_NE(serve.ReadLine().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
  testsupport::WriteFile(folder / "note.txt", "hello from a file");

  // --fail 1 with --status 502 answers the first request with 502 and an HTML page, and the second
  // goes through.
  const Outcome failed = PostTo(port, folder / "note.txt");
  EXPECT_EQ(failed.status, 502);
  EXPECT_NE(failed.body.find("<html>"), std::string::npos);
  const Outcome stored = PostTo(port, folder / "note.txt");
  EXPECT_EQ(stored.status, 200);
  // The 22 bytes are the value "first" (5) plus the file text "hello from a file" (17). The next
  // test gets 5 + 1 = 6.
  EXPECT_EQ(stored.body, "Stored request 2: 2 parts, 1 files, 22 bytes.\n");

  // The failed request is stored too, so folders 1 and 2 both hold the package.
  for (const char* number : {"1", "2"}) {
    const std::string fields = testsupport::ReadFile(dir / number / "fields.json");
    EXPECT_NE(
        fields.find(
            R"({"name": "Description_1", "fileName": "", "contentType": "text/plain; charset=utf-8; Content-Transfer-Encoding: 8bit", "size": 5, "value": "first"})"),
        std::string::npos)
        << fields;
    EXPECT_NE(fields.find(R"("name": "SourceFile_1")"), std::string::npos) << fields;
    // Each stored file is named with its part number, then "-", then the original file name.
    EXPECT_EQ(testsupport::ReadFile(dir / number / "2-note.txt"), "hello from a file");
  }
}

TEST(ServeCommandTest, NumberingGoesOnAfterAnEarlierRun) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  const auto dir = folder / "store";
  // Existing folders 3 and 12 lead to number 13 after the highest. The non-numeric "notes" is
  // skipped, and the earlier folder 12 is left untouched.
  std::filesystem::create_directories(dir / "3");
  std::filesystem::create_directories(dir / "12");
  std::filesystem::create_directories(dir / "notes");
  testsupport::WriteFile(dir / "12" / "fields.json", "earlier");
  testsupport::ChildProcess serve({kSendora, "serve", "--dir", dir.string()});
  const int port = std::atoi(serve.ReadLine().c_str());
  ASSERT_GT(port, 0);
  testsupport::WriteFile(folder / "note.txt", "x");
  EXPECT_EQ(PostTo(port, folder / "note.txt").body,
            "Stored request 13: 2 parts, 1 files, 6 bytes.\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "12" / "fields.json"), "earlier");
  EXPECT_TRUE(std::filesystem::exists(dir / "13" / "fields.json"));
}

TEST(ServeCommandTest, RefusesBadArguments) {
  for (const char* args :
       {"--port 70000", "--fail x", "--status 42", "--tls only-one", "--bogus"}) {
    int status = -1;
    // Each bad argument, such as a port above 65535 or an unknown flag, must end the process with
    // exit status 2. Its stderr is discarded.
    testsupport::RunCommand(kSendora + " serve " + args + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2) << args;
  }
}

}  // namespace
