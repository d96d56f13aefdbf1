#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace testsupport {

// A TCP proxy on 127.0.0.1 in front of a server on another port, which cuts the connection
// (a reset) when the bytes it has passed from clients to the server, over all connections,
// reach each of the given counts: what a train's network does to an upload. One connection at
// a time; it counts every byte it passes up.
class CuttingProxy {
 public:
  // `hold`, when given, runs on the proxy's thread before the first bytes of each connection
  // are passed on: the server waits for what it waits for.
  CuttingProxy(int serverPort, std::vector<std::uint64_t> cuts, std::function<void()> hold = {})
      : server_port_(serverPort),
        cuts_(std::move(cuts)),
        hold_(std::move(hold)),
        listener_(8),
        thread_([this] { Run(); }) {
    std::sort(cuts_.begin(), cuts_.end());
  }
  ~CuttingProxy() {
    stop_ = true;
    // Wakes the accept.
    const int poke = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(listener_.Port());
    ::connect(poke, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(poke);
    thread_.join();
  }
  CuttingProxy(const CuttingProxy&) = delete;
  CuttingProxy& operator=(const CuttingProxy&) = delete;

  int Port() const { return listener_.Port(); }
  // Bytes passed from clients to the server so far.
  std::uint64_t Forwarded() const { return forwarded_; }
  // Connections cut so far.
  int Cuts() const { return cut_count_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }

  void Run() {
    while (!stop_) {
      const int client = listener_.Accept();
      if (client < 0 || stop_) {
        if (client >= 0) ::close(client);
        break;
      }
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = Loopback(server_port_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        continue;
      }
      Pump(client, server);
    }
  }

  // Passes bytes both ways until either side closes or a cut comes.
  void Pump(int client, int server) {
    std::vector<char> buffer(64 << 10);
    bool cut = false;
    bool held = false;
    while (!stop_ && !cut) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 100) < 0) break;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (hold_ && !std::exchange(held, true)) hold_();
        // Never past the next cut: the cut falls at the byte it names.
        std::size_t room = buffer.size();
        if (next_cut_ < cuts_.size()) {
          room = static_cast<std::size_t>(
              std::min<std::uint64_t>(room, cuts_[next_cut_] - forwarded_));
        }
        const ssize_t got = room == 0 ? 0 : ::recv(client, buffer.data(), room, 0);
        if (room > 0 && got <= 0) break;
        if (got > 0 && !SendAll(server, buffer.data(), static_cast<std::size_t>(got))) break;
        forwarded_ += static_cast<std::uint64_t>(std::max<ssize_t>(got, 0));
        if (next_cut_ < cuts_.size() && forwarded_ >= cuts_[next_cut_]) {
          ++next_cut_;
          ++cut_count_;
          cut = true;
        }
      }
      if (!cut && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = ::recv(server, buffer.data(), buffer.size(), 0);
        if (got <= 0 || !SendAll(client, buffer.data(), static_cast<std::size_t>(got))) break;
      }
    }
    if (cut) {
      // The client sees a reset, as when the network dies under it. The server is given what
      // reached it and then the end of the stream: a reset would also throw away what still
      // waits in its socket, which a real cut leaves it to read.
      const linger abortive{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      ::shutdown(server, SHUT_WR);
    }
    ::close(client);
    ::close(server);
  }

  static bool SendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  const int server_port_;
  std::vector<std::uint64_t> cuts_;
  const std::function<void()> hold_;
  std::size_t next_cut_ = 0;
  std::atomic<std::uint64_t> forwarded_{0};
  std::atomic<int> cut_count_{0};
  std::atomic<bool> stop_{false};
  LoopbackListener listener_;
  std::thread thread_;
};

}  // namespace testsupport
