#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace testsupport {

// How a ScriptedServer ends its answer.
struct AnswerEnd {
  std::chrono::milliseconds hold{0};  // the connection stays open this long after the answer
  std::string endlessTail;            // sent again and again until the client goes
  bool reset = false;                 // the connection is reset instead of closed
  // The answer goes as soon as the request's header block is in, and the body is never read.
  bool beforeBody = false;
  // The answer goes a byte at a time with this pause after each; 0 sends it at once.
  std::chrono::milliseconds trickle{0};

  static AnswerEnd Trickled(std::chrono::milliseconds pause) {
    AnswerEnd end;
    end.trickle = pause;
    return end;
  }
  // Answers without reading the body, then holds the connection for `hold` and closes.
  static AnswerEnd BeforeBody(std::chrono::milliseconds hold) {
    AnswerEnd end;
    end.beforeBody = true;
    end.hold = hold;
    return end;
  }
};

// Accepts one connection on 127.0.0.1, reads one request with its body (or its header block
// alone), then writes `answer` as it is (at once, or a byte at a time) and closes, after
// holding the connection open for `hold` when asked; an empty answer closes without a word.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string answer,
                          std::chrono::milliseconds hold = std::chrono::milliseconds(0))
      : ScriptedServer(std::move(answer), AnswerEnd{hold, {}, false}) {}
  ScriptedServer(std::string answer, AnswerEnd end)
      : answer_(std::move(answer)), end_(std::move(end)), thread_([this] { Serve(); }) {}
  ~ScriptedServer() { thread_.join(); }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string Url(const std::string& path = "/") const { return listener_.Url(path); }

 private:
  void Serve() {
    const int client = listener_.Accept();
    if (client < 0) return;
    std::vector<char> buffer(65536);
    std::string request;
    std::size_t need = std::string::npos;
    while (need == std::string::npos || (request.size() < need && !end_.beforeBody)) {
      const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      request.append(buffer.data(), static_cast<std::size_t>(n));
      const auto end = request.find("\r\n\r\n");
      if (need == std::string::npos && end != std::string::npos) {
        const auto at = request.find("Content-Length: ");
        need = end + 4 + (at == std::string::npos ? 0 : std::stoull(request.substr(at + 16)));
      }
    }
    if (end_.trickle.count() > 0) {
      for (const char c : answer_) {
        if (::send(client, &c, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(end_.trickle);
      }
    } else if (!answer_.empty()) {
      ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    }
    if (!end_.endlessTail.empty()) {
      while (::send(client, end_.endlessTail.data(), end_.endlessTail.size(), MSG_NOSIGNAL) > 0) {
      }
    }
    std::this_thread::sleep_for(end_.hold);
    if (end_.reset) {
      const linger abortive{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(client);
  }

  std::string answer_;
  AnswerEnd end_;
  LoopbackListener listener_;
  std::thread thread_;
};

}  // namespace testsupport
