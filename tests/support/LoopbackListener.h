#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// A TCP socket listening on 127.0.0.1, on a port the kernel picks. Until Accept is called
// the kernel queues up to `backlog` connections on its own: a client connects, sends its
// request and waits for an answer that never comes. Once the listener is gone nothing
// listens on its port.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 1) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, backlog) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;  // Port() stays 0, which no client reaches
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    if (socket_ >= 0) ::close(socket_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The next connection, waiting for one; -1 on failure. The caller closes it.
  int Accept() const { return ::accept(socket_, nullptr, nullptr); }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
