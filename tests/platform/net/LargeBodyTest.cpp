/*
 * Posts a body just above 4 GiB to a loopback server that counts what arrives, to show the size is
 * carried in 64 bits from the options to the wire. ZeroStream makes the zeros as they are read, so
 * no buffer of that size exists; CountingServer answers with the Content-Length it saw and the
 * number of bytes it got; Answer collects that reply for the comparison.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/net/Request.h"
#include "tests/support/LoopbackListener.h"

namespace {

// A body of zeros of any size, made while it is read.
class ZeroStream final : public com::Object<com::IStream> {
 public:
  explicit ZeroStream(std::uint64_t size) : size_(size) {}
  com::HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override {
    // Gives at most what remains, so once position_ reaches size_ a read returns zero bytes with
    // S_OK.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
    std::memset(buffer, 0, n);
    position_ += n;
    if (done) *done = n;
    return com::S_OK;
  }
  com::HRESULT Write(const void*, std::size_t, std::size_t*) override { return com::E_NOTIMPL; }
  com::HRESULT Seek(std::int64_t offset, com::SeekOrigin, std::uint64_t* position) override {
    position_ = static_cast<std::uint64_t>(offset);
    if (position) *position = position_;
    return com::S_OK;
  }
  com::HRESULT SetSize(std::uint64_t) override { return com::E_NOTIMPL; }
  com::HRESULT Stat(com::StreamStat* stat, std::uint32_t) override {
    stat->size = size_;
    return com::S_OK;
  }

 private:
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

class Answer final : public net::RequestEvents {
 public:
  std::string body;
  bool OnDataAvailable(std::span<const char> data) override {
    body.append(data.data(), data.size());
    return true;
  }
};

// Accepts one request on 127.0.0.1, reads its body and answers with the Content-Length it
// was given and the number of body bytes that arrived.
class CountingServer {
 public:
  // listener_ is declared before thread_, so it is built before Serve starts to use it.
  CountingServer() : thread_([this] { Serve(); }) {}
  // Joining waits until Serve has answered, or has given up because the accept failed.
  ~CountingServer() { thread_.join(); }
  std::string Url() const { return listener_.Url(); }

 private:
  void Serve() {
    const int client = listener_.Accept();
    if (client < 0) return;
    std::vector<char> buffer(1 << 20);
    std::string head;
    std::uint64_t received = 0;
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      head.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const auto end = head.find("\r\n\r\n");
    // These are the body bytes that came in with the head: 100 bytes read with the blank line at
    // 80 leave 100 - 84 = 16; with no blank line, none.
    received = head.size() - (end == std::string::npos ? head.size() : end + 4);
    const auto at = head.find("Content-Length: ");
    // 16 is the length of "Content-Length: "; stoull stops at the CR after the digits, and a
    // missing header counts as 0.
    const std::uint64_t declared = at == std::string::npos ? 0 : std::stoull(head.substr(at + 16));
    while (received < declared) {
      const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      received += static_cast<std::uint64_t>(n);
    }
    const std::string body = std::to_string(declared) + " " + std::to_string(received);
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    ::send(client, answer.data(), answer.size(), 0);
    ::close(client);
  }

  testsupport::LoopbackListener listener_;
  std::thread thread_;
};

// Sizes are 64-bit end to end: a body above 4 GiB is declared and sent whole.
TEST(LargeBodyTest, BodyAboveFourGibibytesIsDeclaredAndSentWhole) {
  // 4 << 30 is 4294967296, plus 12345 gives 4294979641, past the largest 32-bit value.
  const std::uint64_t size = (std::uint64_t{4} << 30) + 12345;
  CountingServer server;
  auto body = com::MakeObject<ZeroStream>(size);
  Answer answer;
  net::Request request(answer);
  net::PostOptions options;
  options.url = server.Url();
  options.body = body.Get();
  options.bodySize = size;
  EXPECT_EQ(request.Post(options), com::S_OK);
  EXPECT_EQ(request.StatusCode(), 200);
  EXPECT_EQ(answer.body, std::to_string(size) + " " + std::to_string(size));
}

}  // namespace
