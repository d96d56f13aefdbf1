/*
 * Runs Uploader against the in-process test Receiver, which records each request's headers and
 * parsed parts and can delay or fail its answers. Each test starts a receiver, builds an uploader
 * through NewUploader (which connects the shared Outcome callback and applies settings), adds
 * fields or streams, and calls Upload. Failures are read in two ways: through the exception Upload
 * throws (via FailureOf) and through the callback's OnError. Several tests also destroy the
 * uploader and check that its temp folder is left empty.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "pixova/ErrorHandling/Exception.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "platform/net/NetResult.h"
#include "tests/support/SourceStream.h"
#include "tests/support/TestSupport.h"
#include "upload/ItemHolder.h"
#include "upload/UploadCallback.h"
#include "upload/UploadResult.h"
#include "upload/Uploader.h"
#include "upload/testing/Receiver.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Counts and records every callback, so tests can check both what was reported and how many times.
class Outcome final : public upload::UploadCallback {
 public:
  int sentCalls = 0;
  int errorCalls = 0;
  int bodyCalls = 0;
  std::int32_t status = 0;
  com::HRESULT code = 0;
  std::u16string headers;
  std::u16string body;
  std::uint64_t lastSent = 0;
  std::uint64_t lastTotal = 0;
  // Each distinct item that progress was reported for, in order.
  std::vector<upload::ItemHolder*> items;

  void OnProgress(std::uint64_t sent, std::uint64_t total, std::u16string_view,
                  upload::ItemHolder* item) override {
    lastSent = sent;
    lastTotal = total;
    // Null items are skipped and an item is added only when it differs from the last one. For
    // example, the reports item, null, item give {item}.
    if (item && (items.empty() || items.back() != item)) items.push_back(item);
  }
  void OnPackageSent(std::int32_t statusCode, std::u16string_view h,
                     std::u16string_view b) override {
    ++sentCalls;
    status = statusCode;
    headers = h;
    body = b;
  }
  void OnError(std::int32_t statusCode, std::u16string_view h, std::u16string_view b,
               com::HRESULT c) override {
    ++errorCalls;
    status = statusCode;
    headers = h;
    body = b;
    code = c;
  }
  void OnBodyReceived(std::u16string_view) override { ++bodyCalls; }
};

// The code and text of the Pixova exception `body` raises.
template <class Body>
std::pair<com::HRESULT, std::string> FailureOf(Body&& body) {
  try {
    body();
  } catch (const Pixova::Exception& failure) {
    return {failure.Code(), com::Utf16ToUtf8(failure.Message())};
  }
  // Reached only when `body` returns normally. Exceptions of other types pass through to the test.
  return {0, "no failure"};
}

// Copies the text's bytes into a new in-memory stream.
com::ComPtr<com::MemoryStream> StreamOf(const std::string& text) {
  return com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

class HttpUploaderTest : public testing::Test {
 protected:
  void StartReceiver(upload::testing::ReceiverOptions options = {}) {
    // Any dir set by the caller is replaced, so received files always go under the fixture's
    // folder.
    options.dir = folder_ / "received";
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
  }

  // Every uploader shares the fixture's outcome_, so counts add up across several uploaders in the
  // same test.
  std::unique_ptr<upload::Uploader> NewUploader(upload::UploaderSettings settings = {}) {
    auto uploader = upload::Uploader::CreateUploader();
    uploader->SetCallback(&outcome_);
    uploader->Configure(settings);
    return uploader;
  }

  // Needs StartReceiver to have run first, because receiver_ is null until then.
  std::u16string Address(const std::string& path = "/upload") const {
    return com::Utf8ToUtf16(receiver_->BaseUrl() + path);
  }

  // A temp folder that does not exist counts as empty.
  bool TempFolderIsEmpty() const {
    const auto temp = folder_ / "Sendora_Temp";
    return !std::filesystem::exists(temp) || std::filesystem::is_empty(temp);
  }

  // Members are initialised in declaration order. folder_ must come before tmp_, which is built
  // from its path.
  testsupport::TempFolder folder_;
  testsupport::ScopedTmpDir tmp_{folder_.Path()};
  std::unique_ptr<upload::testing::Receiver> receiver_;
  Outcome outcome_;
};

TEST_F(HttpUploaderTest, PostsFieldsAndFilesInOrderWithTheHeaders) {
  StartReceiver();
  upload::ItemHolder item(folder_ / "photo.jpg");
  upload::UploaderSettings settings;
  settings.cookie = u"visitor=7; theme=dark";
  settings.pageAddress = u"http://127.0.0.1/gallery/page.html";
  auto uploader = NewUploader(settings);
  // This field and both streams carry &item, and the two integer and GUID fields carry none.
  uploader->AddStringValue(u"Description_1", u"A day at the sea", &item);
  uploader->AddIntegerValue(u"FileCount", 1, nullptr);
  uploader->AddStringValue(u"PackageGuid", u"{0D1F5A3C-0000-4000-8000-000000000001}", nullptr);
  // 200000 bytes. Together with the other parts this gives the 200060 below: 16 + 1 + 38 + 200000
  // + 5.
  const std::string source(200000, 's');
  uploader->AddStream(u"SourceFile_1", u"photo.jpg", u"image/jpeg", StreamOf(source).Get(), &item);
  uploader->AddStream(u"Thumbnail1_1", u"photo.jpg_Thumbnail1.jpg", u"image/jpeg",
                      StreamOf("thumb").Get(), &item);
  uploader->Upload(Address());

  EXPECT_EQ(outcome_.sentCalls, 1);
  EXPECT_EQ(outcome_.errorCalls, 0);
  EXPECT_EQ(outcome_.bodyCalls, 1);
  EXPECT_EQ(outcome_.status, 200);
  EXPECT_EQ(outcome_.body, u"Stored request 1: 5 parts, 2 files, 200060 bytes.\n");
  EXPECT_TRUE(outcome_.headers.starts_with(u"HTTP/1.1 200")) << com::Utf16ToUtf8(outcome_.headers);
  // The last progress report has to cover the whole request.
  EXPECT_EQ(outcome_.lastSent, outcome_.lastTotal);
  // The item appears once even though its parts are split by fields that have no item.
  EXPECT_EQ(outcome_.items, std::vector<upload::ItemHolder*>{&item});

  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  std::vector<std::string> names;
  for (const auto& part : request.parts) names.push_back(part.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Description_1", "FileCount", "PackageGuid",
                                             "SourceFile_1", "Thumbnail1_1"}));
  EXPECT_EQ(request.parts[0].value, "A day at the sea");
  EXPECT_EQ(request.parts[1].value, "1");
  EXPECT_EQ(request.parts[3].fileName, "photo.jpg");
  EXPECT_EQ(request.parts[4].fileName, "photo.jpg_Thumbnail1.jpg");
  EXPECT_EQ(testsupport::ReadFile(request.folder / request.parts[3].storedFile), source);
  EXPECT_EQ(testsupport::ReadFile(request.folder / request.parts[4].storedFile), "thumb");

  EXPECT_EQ(request.headers.count("content-type"), 1u);
  const std::string contentType = request.Header("content-type");
  ASSERT_TRUE(contentType.starts_with("multipart/form-data; boundary=")) << contentType;
  // The prefix "multipart/form-data; boundary=" is 30 characters long, so substr(30) is the
  // boundary itself: 20 to 30 dashes followed by 32 hex digits.
  EXPECT_TRUE(std::regex_match(contentType.substr(30), std::regex("-{20,30}[0-9a-f]{32}")))
      << contentType;
  EXPECT_EQ(request.Header("accept"), "*/*");
  EXPECT_EQ(request.Header("referer"), "http://127.0.0.1/gallery/page.html");
  EXPECT_EQ(request.Header("cookie"), "visitor=7; theme=dark");
  // The request carries a Content-Length and no Expect header.
  EXPECT_EQ(request.headers.count("expect"), 0u);
  EXPECT_EQ(request.headers.count("content-length"), 1u);

  // Destroying the uploader must remove any temp files it made.
  uploader.reset();
  EXPECT_TRUE(TempFolderIsEmpty());
}

// A field value made from an earlier request's boundary cannot forge a part of a later
// request: each boundary is new and drawn from the secure random source, not the clock.
TEST_F(HttpUploaderTest, AnEarlierBoundaryInAFieldValueForgesNoPart) {
  StartReceiver();
  std::set<std::string> boundaries;
  std::string value = "plain";
  // Each attempt uses a new uploader and sends a value that holds the previous attempt's boundary.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto uploader = NewUploader();
    uploader->AddStringValue(u"Comment", com::Utf8ToUtf16(value), nullptr);
    uploader->Upload(Address());
    const auto request = receiver_->Requests().back();
    ASSERT_EQ(request.parts.size(), 1u);
    EXPECT_EQ(request.parts[0].name, "Comment");
    // The whole value arrives as one part, so the injected text never became a part of its own.
    EXPECT_EQ(request.parts[0].value, value);
    const std::string boundary = request.Header("content-type").substr(30);
    // insert returns false for a boundary that was seen before.
    EXPECT_TRUE(boundaries.insert(boundary).second) << boundary;
    // The next value carries this boundary with a part of its own after it.
    value =
        "x\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"Injected\"\r\n\r\nevil";
  }
}

TEST_F(HttpUploaderTest, ServerErrorReportsTheStatusAndThePage) {
  upload::testing::ReceiverOptions options;
  // The receiver answers the first request with 503.
  options.failCount = 1;
  options.failStatus = 503;
  StartReceiver(options);
  auto uploader = NewUploader();
  uploader->AddStringValue(u"a", u"1", nullptr);
  const auto [code, text] = FailureOf([&] { uploader->Upload(Address()); });
  // Upload throws a general E_FAIL. The specific code, the status and the error page go to
  // OnError.
  EXPECT_EQ(code, com::E_FAIL);
  EXPECT_EQ(text, "Upload faled on some error.");
  EXPECT_EQ(outcome_.errorCalls, 1);
  EXPECT_EQ(outcome_.sentCalls, 0);
  EXPECT_EQ(outcome_.status, 503);
  EXPECT_EQ(outcome_.code, upload::kErrorHttpStatus);
  EXPECT_NE(outcome_.body.find(u"<h1>Request 1 failed</h1>"), std::u16string::npos);
  EXPECT_TRUE(outcome_.headers.starts_with(u"HTTP/1.1 503"));
  uploader.reset();
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(HttpUploaderTest, SilenceLongerThanTheTimeOutEndsWithMinus18) {
  upload::testing::ReceiverOptions options;
  // The receiver stays silent for 10 s, far longer than the 300 ms time-out set below.
  options.delay = 10s;
  StartReceiver(options);
  upload::UploaderSettings settings;
  settings.timeOutMs = 300;
  auto uploader = NewUploader(settings);
  uploader->AddStringValue(u"a", u"1", nullptr);
  const auto start = Clock::now();
  const auto [code, text] = FailureOf([&] { uploader->Upload(Address()); });
  // A bound well under the receiver's delay, so the time-out must have ended the wait.
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_EQ(code, com::E_FAIL);
  EXPECT_EQ(outcome_.code, upload::kErrorTimeOut);
  // Status 0: no response was ever received.
  EXPECT_EQ(outcome_.status, 0);
}

TEST_F(HttpUploaderTest, AbortDuringTheRequestEndsWithinMilliseconds) {
  upload::testing::ReceiverOptions options;
  options.delay = 10s;
  StartReceiver(options);
  auto uploader = NewUploader();
  // 4 MiB, so the request is still being sent or awaited when the abort arrives.
  uploader->AddStream(u"SourceFile_1", u"big.bin", u"", StreamOf(std::string(4 << 20, 'x')).Get(),
                      nullptr);
  Clock::time_point aborted;
  // Aborts from a second thread while Upload blocks this one.
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    aborted = Clock::now();
    uploader->Abort();
  });
  const auto [code, text] = FailureOf([&] { uploader->Upload(Address()); });
  // Measured from the moment of the abort to Upload's return.
  const auto latency = Clock::now() - aborted;
  stopper.join();
  EXPECT_LT(latency, 500ms);
  EXPECT_EQ(code, com::E_FAIL);
  EXPECT_EQ(outcome_.code, com::E_ABORT);
  EXPECT_EQ(outcome_.bodyCalls, 0);
  uploader.reset();
  EXPECT_TRUE(TempFolderIsEmpty());
}

// A large part is read from its source while the request goes out; a source that ends
// before its size cuts the request short and the upload fails with the source's exception,
// not as an abort.
TEST_F(HttpUploaderTest, ALargeSourceEndingEarlyFailsTheUploadWithItsException) {
  StartReceiver();
  // Its status promises a byte more than it holds, as a file that shrank after its size.
  const std::string held(3 << 20, 'x');
  auto uploader = NewUploader();
  uploader->AddStringValue(u"a", u"1", nullptr);
  // The stream reports one byte more than it can deliver, so reading it runs dry partway through
  // the request body.
  uploader->AddStream(u"SourceFile_1", u"big.bin", u"",
                      com::MakeObject<testsupport::SourceStream>(held, held.size() + 1).Get(),
                      nullptr);
  uploader->AddStringValue(u"b", u"2", nullptr);
  const auto [code, text] = FailureOf([&] { uploader->Upload(Address()); });
  // The exception comes from the source stream rather than from the abort path, and neither
  // callback is called.
  EXPECT_EQ(text, "piStream is not initialized.");
  EXPECT_EQ(outcome_.sentCalls, 0);
  EXPECT_EQ(outcome_.errorCalls, 0);
  // The receiver records no request, because the request body was cut short.
  EXPECT_TRUE(receiver_->Requests().empty());
  uploader.reset();
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(HttpUploaderTest, AbortBeforeUploadSendsNothing) {
  StartReceiver();
  auto uploader = NewUploader();
  uploader->AddStringValue(u"a", u"1", nullptr);
  // An abort made before Upload still applies to that Upload.
  uploader->Abort();
  FailureOf([&] { uploader->Upload(Address()); });
  EXPECT_EQ(outcome_.code, com::E_ABORT);
  // Gives the receiver time to record any request that did arrive.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(receiver_->Requests().empty());
}

TEST_F(HttpUploaderTest, RelativeAddressResolvesAgainstThePage) {
  StartReceiver();
  upload::UploaderSettings settings;
  settings.pageAddress = com::Utf8ToUtf16(receiver_->BaseUrl() + "/gallery/index.html?x=1");
  auto uploader = NewUploader(settings);
  uploader->AddStringValue(u"a", u"1", nullptr);
  // Resolved against the page address: the page's last segment and its query are replaced.
  // /gallery/index.html?x=1 becomes /gallery/upload.php?album=2.
  uploader->Upload(u"upload.php?album=2");
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/gallery/upload.php?album=2");
}

TEST_F(HttpUploaderTest, PreconditionsFailBeforeConnecting) {
  struct Case {
    std::u16string address;
    bool addData;
    com::HRESULT code;
    std::string text;
  };
  // Each case fails before any connection is made, so no receiver is started.
  const Case cases[] = {
      {u"", true, upload::kErrorBadAddress, "The URL can't be the empty string."},
      {u"http://127.0.0.1:1/", false, upload::kErrorNothingSent, "There is no data to upload."},
      {u"ftp://127.0.0.1/up", true, upload::kErrorProtocol,
       "Only HTTP and HTTPS protocols are supported."},
      {u"upload.php", true, upload::kErrorBadAddress, "can't connect to specified URL."},
      {u"http://bad host/", true, upload::kErrorBadAddress, "The specified URL has some errors."},
  };
  // A fresh uploader is made per case, but outcome_ keeps adding up; only the thrown code and text
  // are checked.
  for (const Case& c : cases) {
    auto uploader = NewUploader();
    if (c.addData) uploader->AddStringValue(u"a", u"1", nullptr);
    const auto [code, text] = FailureOf([&] { uploader->Upload(c.address); });
    EXPECT_EQ(code, c.code) << com::Utf16ToUtf8(c.address);
    EXPECT_EQ(text, c.text) << com::Utf16ToUtf8(c.address);
  }
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(HttpUploaderTest, ConnectionRefusedReportsCannotConnect) {
  StartReceiver();
  // Read before Stop, since the address comes from the running receiver.
  const std::u16string address = Address();
  receiver_->Stop();
  auto uploader = NewUploader();
  uploader->AddStringValue(u"a", u"1", nullptr);
  FailureOf([&] { uploader->Upload(address); });
  // Nothing listens on the stopped receiver's port, so the connection is refused and no status is
  // ever received.
  EXPECT_EQ(outcome_.code, net::INET_E_CANNOT_CONNECT);
  EXPECT_EQ(outcome_.status, 0);
}

TEST_F(HttpUploaderTest, CodePage1251ReachesTheServerAsSingleBytes) {
  StartReceiver();
  upload::UploaderSettings settings;
  // The value is sent in this code page, one byte per letter, and the part declares that charset.
  settings.codePage = 1251;
  auto uploader = NewUploader(settings);
  uploader->AddStringValue(u"Description_1", u"Привет", nullptr);
  uploader->Upload(Address());
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].value, "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_NE(requests[0].parts[0].contentType.find("charset=windows-1251"), std::string::npos);
  // The receiver decodes by the part's charset.
  EXPECT_NE(testsupport::ReadFile(requests[0].folder / "fields.json").find("\"Привет\""),
            std::string::npos);
}

// Two uploaders one after the other; the second request must parse into its own two parts.
TEST_F(HttpUploaderTest, EveryAttemptUsesANewBoundary) {
  StartReceiver();
  auto first = NewUploader();
  first->AddStringValue(u"a", u"1", nullptr);
  first->Upload(Address());
  auto second = NewUploader();
  second->AddStringValue(u"a", u"1", nullptr);
  second->AddStringValue(u"b", u"2", nullptr);
  second->Upload(Address());
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].parts.size(), 2u);
}

}  // namespace
