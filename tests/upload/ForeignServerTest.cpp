/*
 * Checks that an upload from Uploader can be parsed by a separate multipart server written in
 * Python. A child process runs the server script and prints its port. The uploader then sends two
 * awkward text fields and a 1.5 MB random file to that port. The server's reply body is captured
 * through the Answer callback and searched for the fields, the file's size and SHA-1, and the
 * Expect header the server saw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/com/Unicode.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "upload/UploadCallback.h"
#include "upload/Uploader.h"

namespace {

// Callback that keeps only the reply body (converted to UTF-8) and the error code; progress
// reports are ignored.
class Answer final : public upload::UploadCallback {
 public:
  std::string body;
  com::HRESULT code = 0;
  void OnProgress(std::uint64_t, std::uint64_t, std::u16string_view, upload::ItemHolder*) override {
  }
  void OnPackageSent(std::int32_t, std::u16string_view, std::u16string_view b) override {
    body = com::Utf16ToUtf8(b);
  }
  void OnError(std::int32_t, std::u16string_view, std::u16string_view, com::HRESULT c) override {
    code = c;
  }
};

// Python's own server with python-multipart parses what the transport sends.
TEST(ForeignServerTest, PythonMultipartParsesTheBody) {
  // The test is skipped, not failed, on machines without this interpreter.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::TempFolder folder;
  // Constructed from the TempFolder, so it has to be declared after `folder`.
  testsupport::ScopedTmpDir tmp(folder.Path());
  const std::string script = std::string(SENDORA_SOURCE_DIR) + "/tests/upload/multipart_server.py";
  // It prints its port, answers one request and ends.
  testsupport::ChildProcess server({"/usr/bin/python3", script});
  ASSERT_TRUE(server.Started());
  // atoi gives 0 for a line that is not a number, so the next assertion also catches a server that
  // printed nothing usable.
  const int port = std::atoi(server.ReadLine().c_str());
  ASSERT_GT(port, 0);

  // A fixed seed gives the same bytes on every run, so any failure can be repeated.
  std::mt19937 random(11);
  std::string data(1500000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  const auto path = folder / "picture.raw";
  testsupport::WriteFile(path, data);

  Answer answer;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&answer);
  // The quote and the CR LF test escaping inside a value.
  uploader->AddStringValue(u"Title", u"quote\" and\r\nbreak", nullptr);
  // A quote inside a field name; the check below expects the server to see it as %22.
  uploader->AddStringValue(u"odd\"name", u"2", nullptr);
  uploader->AddFile(u"SourceFile_1", com::Utf8ToUtf16(path.string()), u"application/octet-stream");
  uploader->Upload(com::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port) + "/"));

  // sha1sum prints the 40 hex digits of the digest first, so the substring is the digest alone.
  const std::string sha1 = testsupport::RunCommand("sha1sum " + path.string()).substr(0, 40);
  EXPECT_EQ(answer.code, 0);
  EXPECT_NE(answer.body.find(R"({"name": "Title", "value": "quote\" and\r\nbreak"})"),
            std::string::npos)
      << answer.body;
  EXPECT_NE(answer.body.find(R"({"name": "odd%22name", "value": "2"})"), std::string::npos)
      << answer.body;
  EXPECT_NE(answer.body.find(R"("name": "SourceFile_1", "fileName": ")" + path.string() +
                             R"(", "size": 1500000, "sha1": ")" + sha1 + "\""),
            std::string::npos)
      << answer.body;
  // The server reports no Expect header on the request.
  EXPECT_NE(answer.body.find(R"("expect": null)"), std::string::npos) << answer.body;
}

}  // namespace
