#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/com/Stream.h"
#include "platform/net/RequestEvents.h"

namespace net {

// The result a libcurl error code ends a request with (S_OK, E_ABORT or an INET_E_ code).
com::HRESULT ResultOfCurlCode(int curlCode);

struct Credentials {
  std::string userName;
  std::string password;
};

struct PostOptions {
  std::string url;               // absolute http or https address
  com::IStream* body = nullptr;  // read from its current position; may be null
  std::uint64_t bodySize = 0;
  std::string cookie;  // sent as the Cookie header when not empty
  std::string userAgent = "Sendora/1.0";
  // The longest silence of the network layer, from the start of the request; 0 = none.
  std::chrono::milliseconds inactivityTimeout{0};
  std::optional<Credentials> credentials;
};

// One HTTP POST over libcurl, run on the calling thread. TLS peers are always verified
// (against the system's store, or the bundle named by SSL_CERT_FILE / SSL_CERT_DIR).
class Request final {
 public:
  explicit Request(RequestEvents& events);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Runs the request to its end and returns its result (the same as OnStop's).
  com::HRESULT Post(const PostOptions& options);
  // Callable from any thread, before or during Post: the request ends with E_ABORT.
  void Abort();

  bool Aborted() const { return aborted_; }
  // Whether the inactivity time-out ended the request.
  bool TimedOut() const { return timed_out_; }
  std::int32_t StatusCode() const { return status_code_; }

 private:
  struct Transfer;

  RequestEvents& events_;
  std::atomic<bool> aborted_{false};
  std::atomic<bool> timed_out_{false};
  std::atomic<std::int32_t> status_code_{0};
  std::mutex wake_mutex_;
  void* multi_ = nullptr;  // the CURLM of a running Post, guarded by wake_mutex_
};

}  // namespace net
