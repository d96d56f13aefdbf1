/*
 * Tests net::Request posts against a local receiver, a scripted server and an unlistened port: the
 * order of its callbacks, what reaches the server, how exceptions from callbacks leave Post,
 * abort, the inactivity and dead-connection limits, TCP keep-alive, and how curl codes map to
 * results. Recorder notes each callback, folding runs of progress and data into one entry. The
 * fixture's Receiver stores each request in a folder of its own; Options must follow
 * StartReceiver, since it reads the receiver's address, and keeps the body stream in body_ while
 * the options hold only a raw pointer to it.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/com/MemoryStream.h"
#include "platform/net/NetResult.h"
#include "platform/net/Request.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestSupport.h"
#include "upload/testing/Receiver.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class Recorder final : public net::RequestEvents {
 public:
  std::vector<std::string> calls;
  // Returned for every transaction; the first test finds it on the received request as
  // content-type.
  std::vector<std::string> extraHeaders = {"Content-Type: text/plain"};
  std::uint64_t lastSent = 0;
  std::int32_t status = 0;
  std::string headers;
  std::string body;
  com::HRESULT stopResult = 1;

  void OnStart() override { calls.push_back("start"); }
  std::vector<std::string> OnBeginningTransaction(const net::Transaction&) override {
    calls.push_back("headers");
    return extraHeaders;
  }
  void OnProgress(std::uint64_t sent, std::uint64_t) override {
    // Only the latest sent count is kept, and a run of progress calls is recorded once.
    if (calls.back() != "progress") calls.push_back("progress");
    lastSent = sent;
  }
  void OnResponse(std::int32_t statusCode, std::string_view block) override {
    calls.push_back("response");
    status = statusCode;
    // The whole header block of the answer, starting with the status line.
    headers = block;
  }
  bool OnDataAvailable(std::span<const char> data) override {
    if (calls.back() != "data") calls.push_back("data");
    body.append(data.data(), data.size());
    return true;
  }
  void OnStop(com::HRESULT result) override {
    calls.push_back("stop");
    stopResult = result;
  }
};

com::ComPtr<com::MemoryStream> BodyOf(const std::string& text) {
  return com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

class RequestTest : public testing::Test {
 protected:
  // A delay makes the receiver hold its answer, so a request stays waiting for the abort and
  // time-out tests.
  void StartReceiver(std::chrono::milliseconds delay = 0ms) {
    upload::testing::ReceiverOptions options;
    options.dir = folder_ / "received";
    options.delay = delay;
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
  }

  net::PostOptions Options(const std::string& body) {
    // Each call replaces body_, so the fixture holds only the latest options' body.
    body_ = BodyOf(body);
    net::PostOptions options;
    options.url = receiver_->BaseUrl() + "/in";
    options.body = body_.Get();
    options.bodySize = body.size();
    return options;
  }

  testsupport::TempFolder folder_;
  std::unique_ptr<upload::testing::Receiver> receiver_;
  com::ComPtr<com::MemoryStream> body_;
};

TEST_F(RequestTest, PostsTheBodyAndReportsInOrder) {
  StartReceiver();
  Recorder events;
  net::Request request(events);
  const std::string body(300000, 'b');
  net::PostOptions options = Options(body);
  options.cookie = "session=42";
  EXPECT_EQ(request.Post(options), com::S_OK);

  EXPECT_EQ(events.stopResult, com::S_OK);
  EXPECT_EQ(events.status, 200);
  EXPECT_EQ(request.StatusCode(), 200);
  EXPECT_TRUE(events.headers.starts_with("HTTP/1.1 200")) << events.headers;
  EXPECT_NE(events.body.find("Stored request 1"), std::string::npos) << events.body;
  EXPECT_EQ(events.lastSent, body.size());
  const std::vector<std::string> expected = {"start",    "headers", "progress",
                                             "response", "data",    "stop"};
  std::vector<std::string> seen;
  // Adjacent repeats fold into one entry before progress is dropped.
  for (const std::string& call : events.calls)
    if (seen.empty() || seen.back() != call) seen.push_back(call);
  // Progress notices may come again after the answer; what matters is the order of the rest.
  std::erase(seen, "progress");
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "headers", "response", "data", "stop"}));
  // Yet at least one progress notice came.
  EXPECT_EQ(std::count(events.calls.begin(), events.calls.end(), "progress") > 0, true);

  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(requests[0].folder / "body"), body);
  // The receiver saw the length from bodySize, the Content-Type the Recorder added, and the cookie
  // from the options.
  EXPECT_EQ(requests[0].Header("content-length"), std::to_string(body.size()));
  EXPECT_EQ(requests[0].Header("content-type"), "text/plain");
  EXPECT_EQ(requests[0].Header("cookie"), "session=42");
  EXPECT_EQ(requests[0].headers.count("expect"), 0u);
}

// Our callbacks may throw (a failed allocation, a stream that raises); libcurl is then left
// by its own error return and the exception comes out of Post as it was thrown.
class ThrowingEvents final : public net::RequestEvents {
 public:
  explicit ThrowingEvents(std::string where) : where_(std::move(where)) {}
  // Throws only once some bytes are out, so the throw lands mid-transfer rather than at a first
  // notice of 0.
  void OnProgress(std::uint64_t sent, std::uint64_t) override {
    if (where_ == "progress" && sent > 0) throw std::runtime_error(where_);
  }
  void OnResponse(std::int32_t, std::string_view) override {
    if (where_ == "response") throw std::runtime_error(where_);
  }
  bool OnDataAvailable(std::span<const char>) override {
    if (where_ == "data") throw std::runtime_error(where_);
    return true;
  }

 private:
  std::string where_;
};

class ThrowingBody final : public com::Object<com::IStream> {
 public:
  com::HRESULT Read(void*, std::size_t, std::size_t*) override { throw std::runtime_error("body"); }
  com::HRESULT Write(const void*, std::size_t, std::size_t*) override { return com::E_NOTIMPL; }
  com::HRESULT Seek(std::int64_t, com::SeekOrigin, std::uint64_t*) override { return com::S_OK; }
  com::HRESULT SetSize(std::uint64_t) override { return com::E_NOTIMPL; }
  com::HRESULT Stat(com::StreamStat*, std::uint32_t) override { return com::E_NOTIMPL; }
};

TEST_F(RequestTest, AnExceptionInACallbackComesOutOfPostAfterLibcurlIsLeft) {
  StartReceiver();
  for (const std::string where : {"progress", "response", "data", "body"}) {
    SCOPED_TRACE(where);
    ThrowingEvents events(where);
    net::Request request(events);
    net::PostOptions options = Options(std::string(1000, 'x'));
    const auto throwing = com::MakeObject<ThrowingBody>();
    // A ThrowingBody is made every round but sent only in the body case; the other cases post the
    // 1000 x's.
    if (where == "body") options.body = throwing.Get();
    try {
      request.Post(options);
      // Reaching this line at all fails the case, since Post must not return.
      ADD_FAILURE() << "Post returned";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()), where);
    }
    // The transfer was ended and cleaned up: the next request goes through.
    Recorder recorder;
    net::Request again(recorder);
    EXPECT_EQ(again.Post(Options("after")), com::S_OK);
  }
}

TEST_F(RequestTest, HeaderValuesCannotAddHeaders) {
  StartReceiver();
  Recorder events;
  // The second header and the cookie each carry a CRLF followed by a header of their own; neither
  // name may reach the receiver.
  events.extraHeaders = {"Content-Type: text/plain", "Referer: http://a/\r\nX-Injected: 1"};
  net::Request request(events);
  net::PostOptions options = Options("x");
  options.cookie = "a=1\r\nX-Injected-Too: 1";
  ASSERT_EQ(request.Post(options), com::S_OK);
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.count("x-injected"), 0u);
  EXPECT_EQ(requests[0].headers.count("x-injected-too"), 0u);
}

TEST_F(RequestTest, AbortFromAnotherThreadEndsAtOnce) {
  // The 10 s delay keeps the answer back long after the abort at 200 ms.
  StartReceiver(10s);
  Recorder events;
  net::Request request(events);
  net::PostOptions options = Options("slow");
  Clock::time_point aborted;
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    aborted = Clock::now();
    request.Abort();
  });
  const com::HRESULT result = request.Post(options);
  // Measured from just before Abort to Post's return; it must be under 500 ms while the server
  // would still wait seconds.
  const auto latency = Clock::now() - aborted;
  stopper.join();
  EXPECT_EQ(result, com::E_ABORT);
  EXPECT_EQ(events.stopResult, com::E_ABORT);
  EXPECT_LT(latency, 500ms);
  // An abort is told apart from a time-out: both return E_ABORT, but only a time-out sets
  // TimedOut.
  EXPECT_FALSE(request.TimedOut());
}

TEST_F(RequestTest, AbortBeforePostDoesNotConnect) {
  StartReceiver();
  Recorder events;
  net::Request request(events);
  request.Abort();
  EXPECT_EQ(request.Post(Options("never")), com::E_ABORT);
  // Gives a connection that should not have happened time to reach the receiver.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(receiver_->Requests().empty());
}

TEST_F(RequestTest, InactivityTimeOutEndsASilentRequest) {
  StartReceiver(10s);
  Recorder events;
  net::Request request(events);
  net::PostOptions options = Options("waiting");
  // 300 ms of silence against a 10 s delay: the request ends as aborted and timed out, well within
  // 3 s.
  options.inactivityTimeout = 300ms;
  const auto start = Clock::now();
  EXPECT_EQ(request.Post(options), com::E_ABORT);
  EXPECT_TRUE(request.TimedOut());
  EXPECT_LT(Clock::now() - start, 3s);
}

// Without a time-out a request waits as long as bytes keep coming, however slowly; only a
// connection that carries none at all for the dead-connection limit is given up.
TEST_F(RequestTest, WithoutATimeOutOnlyAConnectionWithoutAnyByteIsGivenUp) {
  StartReceiver(10s);
  {
    SCOPED_TRACE("silent");
    Recorder events;
    net::Request request(events);
    net::PostOptions options = Options("waiting");
    options.deadConnectionLimit = 300ms;
    // Without a time-out, a silent connection ends with the connection time-out code, and TimedOut
    // stays false.
    EXPECT_EQ(request.Post(options), net::INET_E_CONNECTION_TIMEOUT);
    EXPECT_FALSE(request.TimedOut());
  }
  {
    SCOPED_TRACE("trickling");
    // 42 bytes at 50 ms each last twice the limit, while each pause stays a twentieth of
    // it, so that a loaded machine's scheduling cannot pass for a dead connection.
    testsupport::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow",
                                       testsupport::AnswerEnd::Trickled(50ms));
    Recorder events;
    net::Request request(events);
    net::PostOptions options = Options("waiting");
    // The scripted server replaces the receiver; the body still comes from Options.
    options.url = server.Url("/in");
    options.deadConnectionLimit = 1s;
    EXPECT_EQ(request.Post(options), com::S_OK);
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_EQ(events.body, "slow");
  }
}

// A waiting request's connection is probed by TCP keep-alive, so that one whose peer is gone
// (a router that forgot it, a machine that slept) ends instead of waiting for ever. The
// kernel shows the probe timer of a socket in /proc/net/tcp.
TEST_F(RequestTest, AWaitingConnectionIsKeptAlive) {
  StartReceiver(10s);
  Recorder events;
  net::Request request(events);
  net::PostOptions options = Options("waiting");
  // Post blocks on the 10 s delay, so it runs on its own thread while the kernel table is read.
  std::thread post([&] { request.Post(options); });
  char port[8];
  // /proc/net/tcp writes ports as four upper-case hex digits after a colon, 8080 as ":1F90"; eight
  // chars hold that and the NUL.
  std::snprintf(port, sizeof port, ":%04X", receiver_->Port());
  std::string timer;
  // Polls every 10 ms for up to 200 rounds, about 2 s, until the socket is found.
  for (int i = 0; i < 200 && timer.empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    std::istringstream table(testsupport::ReadFile("/proc/net/tcp"));
    for (std::string line; std::getline(table, line);) {
      std::istringstream cells(line);
      std::string slot, local, remote, state, queues, timers;
      // The first six columns: slot, local and remote address, state, the transmit and receive
      // queues, and the timer field.
      cells >> slot >> local >> remote >> state >> queues >> timers;
      // The client's end of the connection, idle once the request is out.
      if (remote.ends_with(port) && state == "01" && queues == "00000000:00000000") {
        timer = timers.substr(0, 2);
      }
    }
  }
  // Abort ends the waiting Post so that its thread can be joined.
  request.Abort();
  post.join();
  // 02: a keep-alive timer runs; 00 would be none.
  EXPECT_EQ(timer, "02");
}

TEST_F(RequestTest, ClosedPortCannotConnect) {
  // A port that was taken a moment ago and that nobody listens on any more.
  const std::string url = testsupport::LoopbackListener().Url();
  Recorder events;
  net::Request request(events);
  net::PostOptions options;
  options.url = url;
  // The refusal comes back both from Post and through OnStop.
  EXPECT_EQ(request.Post(options), net::INET_E_CANNOT_CONNECT);
  EXPECT_EQ(events.stopResult, net::INET_E_CANNOT_CONNECT);
}

TEST(RequestResultTest, CurlFailuresMapOntoTheTransportCodes) {
  // Several curl codes share one result: both TLS failures give a security problem, and an empty
  // reply or a send failure gives a download failure.
  const std::pair<CURLcode, com::HRESULT> cases[] = {
      {CURLE_OK, com::S_OK},
      {CURLE_ABORTED_BY_CALLBACK, com::E_ABORT},
      {CURLE_COULDNT_RESOLVE_HOST, net::INET_E_RESOURCE_NOT_FOUND},
      {CURLE_COULDNT_CONNECT, net::INET_E_CANNOT_CONNECT},
      {CURLE_PEER_FAILED_VERIFICATION, net::INET_E_SECURITY_PROBLEM},
      {CURLE_SSL_CONNECT_ERROR, net::INET_E_SECURITY_PROBLEM},
      {CURLE_OPERATION_TIMEDOUT, net::INET_E_CONNECTION_TIMEOUT},
      {CURLE_URL_MALFORMAT, net::INET_E_INVALID_URL},
      {CURLE_UNSUPPORTED_PROTOCOL, net::INET_E_UNKNOWN_PROTOCOL},
      {CURLE_GOT_NOTHING, net::INET_E_DOWNLOAD_FAILURE},
      {CURLE_SEND_ERROR, net::INET_E_DOWNLOAD_FAILURE},
  };
  for (const auto& [code, expected] : cases) {
    // curl_easy_strerror names the curl code in a failure message.
    EXPECT_EQ(net::ResultOfCurlCode(code), expected) << curl_easy_strerror(code);
  }
}

}  // namespace
