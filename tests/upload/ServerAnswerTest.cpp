#include <gtest/gtest.h>

#include "platform/com/Unicode.h"
#include "platform/net/NetResult.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestSupport.h"
#include "upload/UploadBindCallback.h"
#include "upload/UploadCallback.h"
#include "upload/UploadResult.h"
#include "upload/Uploader.h"

namespace {

class Outcome final : public upload::UploadCallback {
 public:
  int sentCalls = 0;
  int errorCalls = 0;
  std::int32_t status = 0;
  com::HRESULT code = 0;
  std::u16string body;
  void OnProgress(std::uint64_t, std::uint64_t, std::u16string_view, upload::ItemHolder*) override {
  }
  void OnPackageSent(std::int32_t s, std::u16string_view, std::u16string_view b) override {
    ++sentCalls;
    status = s;
    body = b;
  }
  void OnError(std::int32_t s, std::u16string_view, std::u16string_view b,
               com::HRESULT c) override {
    ++errorCalls;
    status = s;
    body = b;
    code = c;
  }
};

struct AnswerCase {
  const char* label;
  std::string answer;
  int sentCalls;
  std::int32_t status;
  com::HRESULT code;
  std::u16string body;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.label;
}

class ServerAnswerTest : public testing::TestWithParam<AnswerCase> {
 protected:
  testsupport::TempFolder folder_;
  testsupport::ScopedTmpDir tmp_{folder_.Path()};
};

TEST_P(ServerAnswerTest, OnlyStatus200Succeeds) {
  const AnswerCase& c = GetParam();
  testsupport::ScriptedServer server(c.answer);
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  uploader->AddStringValue(u"a", u"1", nullptr);
  bool raised = false;
  try {
    uploader->Upload(com::Utf8ToUtf16(server.Url("/up")));
  } catch (...) {
    raised = true;
  }
  EXPECT_EQ(raised, c.sentCalls == 0);
  EXPECT_EQ(outcome.sentCalls, c.sentCalls);
  EXPECT_EQ(outcome.errorCalls, 1 - c.sentCalls);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.code, c.code);
  EXPECT_EQ(outcome.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerAnswerTest,
    testing::Values(
        AnswerCase{"empty 200", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 1, 200, 0, u""},
        AnswerCase{"200 read to the close", "HTTP/1.0 200 OK\r\n\r\nthanks", 1, 200, 0, u"thanks"},
        // Redirects with an address are followed (RedirectLoginTest); one without is an answer.
        AnswerCase{"redirect without an address",
                   "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nmoved", 0, 302,
                   upload::kErrorHttpStatus, u"moved"},
        AnswerCase{"other 2xx fails", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", 0, 201,
                   upload::kErrorHttpStatus, u""},
        AnswerCase{"authentication refused",
                   "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                   "Content-Length: 6\r\n\r\ndenied",
                   0, 401, upload::kErrorHttpStatus, u"denied"},
        AnswerCase{"closed without an answer", "", 0, 0, net::INET_E_DOWNLOAD_FAILURE, u""},
        AnswerCase{"not http at all", "SSH-2.0-OpenSSH\r\n", 0, 0, net::INET_E_UNKNOWN_PROTOCOL,
                   u""},
        // A 200 answer that does not arrive whole is a failed transfer.
        AnswerCase{"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 0,
                   200, net::INET_E_DOWNLOAD_FAILURE, u"only this"},
        AnswerCase{"chunks cut short",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 0, 200,
                   net::INET_E_DOWNLOAD_FAILURE, u"hello"}));

// The answer is kept up to its bound; an answer that goes on past it, however it is framed,
// ends the request as failed with the text cut at the bound, and never runs the process
// out of memory.
TEST(ServerAnswerBoundTest, AnAnswerPastTheBoundFailsWithItsTextCut) {
  const std::string filler(4096, 'x');
  struct Case {
    const char* label;
    std::string head;
    std::string tail;
  };
  const Case cases[] = {
      {"endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "1000\r\n" + filler + "\r\n"},
      {"read to the close", "HTTP/1.0 200 OK\r\n\r\n", filler},
      {"a length above the bound", "HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\n\r\n", filler},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempFolder folder;
    testsupport::ScopedTmpDir tmp(folder.Path());
    testsupport::ScriptedServer server(c.head, testsupport::AnswerEnd{.endlessTail = c.tail});
    Outcome outcome;
    auto uploader = upload::Uploader::CreateUploader();
    uploader->SetCallback(&outcome);
    uploader->AddStringValue(u"a", u"1", nullptr);
    EXPECT_ANY_THROW(uploader->Upload(com::Utf8ToUtf16(server.Url("/up"))));
    EXPECT_EQ(outcome.sentCalls, 0);
    EXPECT_EQ(outcome.errorCalls, 1);
    EXPECT_EQ(outcome.code, net::INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(outcome.body.size(), upload::UploadBindCallback::kMaxAnswerBytes);
    EXPECT_EQ(outcome.body.find_first_not_of(u'x'), std::u16string::npos);
  }
}

// A connection reset in the middle of a 200 answer fails the package too.
TEST(ServerAnswerBoundTest, AResetInTheMiddleOfTheBodyFails) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  testsupport::ScriptedServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf",
      testsupport::AnswerEnd{
          .hold = std::chrono::milliseconds(100), .endlessTail = {}, .reset = true});
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  uploader->AddStringValue(u"a", u"1", nullptr);
  EXPECT_ANY_THROW(uploader->Upload(com::Utf8ToUtf16(server.Url("/up"))));
  EXPECT_EQ(outcome.sentCalls, 0);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.code, net::INET_E_DOWNLOAD_FAILURE);
}

}  // namespace

namespace {

// Once status 200 has arrived, a time-out while the rest of the answer trickles in no
// longer fails the package.
TEST(ServerAnswerTimeOutTest, StatusTwoHundredBeforeTheTimeOutStillSucceeds) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  testsupport::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                                     std::chrono::milliseconds(600));
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  upload::UploaderSettings settings;
  settings.timeOutMs = 200;
  uploader->Configure(settings);
  uploader->AddStringValue(u"a", u"1", nullptr);
  uploader->Upload(com::Utf8ToUtf16(server.Url("/up")));
  EXPECT_EQ(outcome.sentCalls, 1);
  EXPECT_EQ(outcome.body, u"partial");
}

TEST(ServerAnswerTimeOutTest, SilenceBeforeAnyStatusIsTheTimeOut) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  // The server reads the request and then says nothing for a while.
  testsupport::ScriptedServer server("", std::chrono::milliseconds(600));
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  upload::UploaderSettings settings;
  settings.timeOutMs = 200;
  uploader->Configure(settings);
  uploader->AddStringValue(u"a", u"1", nullptr);
  EXPECT_ANY_THROW(uploader->Upload(com::Utf8ToUtf16(server.Url("/up"))));
  EXPECT_EQ(outcome.errorCalls, 1);
  EXPECT_EQ(outcome.code, upload::kErrorTimeOut);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A server that says 200 before it has read the body, then goes or stops reading, never had
// the files: the package fails instead of being reported complete.
TEST(ServerAnswerEarlyTest, A200BeforeTheWholeBodyFailsThePackage) {
  struct Case {
    const char* label;
    testsupport::AnswerEnd end;
    std::uint32_t timeOutMs;
    com::HRESULT code;
  };
  const Case cases[] = {
      {"then closes", testsupport::AnswerEnd::BeforeBody(0ms), 0, net::INET_E_DOWNLOAD_FAILURE},
      {"then stops reading", testsupport::AnswerEnd::BeforeBody(1500ms), 300,
       upload::kErrorTimeOut},
  };
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  // Larger than what the sockets' buffers take in without the server reading.
  const auto file = folder / "large.bin";
  testsupport::WriteFile(file, std::string(32 << 20, 'f'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks", c.end);
    Outcome outcome;
    auto uploader = upload::Uploader::CreateUploader();
    uploader->SetCallback(&outcome);
    upload::UploaderSettings settings;
    settings.timeOutMs = c.timeOutMs;
    uploader->Configure(settings);
    uploader->AddStringValue(u"a", u"1", nullptr);
    uploader->AddFile(u"SourceFile_1", com::Utf8ToUtf16(file.string()), u"");
    EXPECT_ANY_THROW(uploader->Upload(com::Utf8ToUtf16(server.Url("/up"))));
    EXPECT_EQ(outcome.sentCalls, 0);
    EXPECT_EQ(outcome.errorCalls, 1);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.code, c.code);
  }
}

// An answer trickled a byte at a time is bounded by the time-out as silence is.
TEST(ServerAnswerTimeOutTest, AnAnswerTrickledAByteAtATimeEndsWithTheTimeOut) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  testsupport::ScriptedServer server(
      "HTTP/1.1 500 Slow\r\nContent-Length: 40\r\n\r\n" + std::string(40, 's'),
      testsupport::AnswerEnd::Trickled(25ms));
  Outcome outcome;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&outcome);
  upload::UploaderSettings settings;
  settings.timeOutMs = 300;
  uploader->Configure(settings);
  uploader->AddStringValue(u"a", u"1", nullptr);
  EXPECT_ANY_THROW(uploader->Upload(com::Utf8ToUtf16(server.Url("/up"))));
  EXPECT_EQ(outcome.errorCalls, 1);
  // Had every byte counted, the whole answer would have come and failed with its status.
  EXPECT_EQ(outcome.code, upload::kErrorTimeOut);
}

}  // namespace
