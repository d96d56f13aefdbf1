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

struct PostOptions {
  // POST, or another method with a body (PATCH) or without (HEAD, OPTIONS). Only a POST
  // follows redirects.
  std::string method = "POST";
  std::string url;               // absolute http or https address
  com::IStream* body = nullptr;  // read from its current position; may be null
  std::uint64_t bodySize = 0;
  // Sent as the Cookie header when not empty, to the origin of `url` only: a redirect to
  // another site goes without it, as a browser's would.
  std::string cookie;
  std::string userAgent = "Sendora/1.0";
  // The longest time without progress, from the start of the request; 0 = none. Progress is
  // at least kProgressBytes moved either way, or the end of an answer's header block, so
  // that a peer trickling a byte at a time is bounded as silence is.
  std::chrono::milliseconds inactivityTimeout{0};
  // Without an inactivity time-out, how long a connection may carry no byte at all before
  // it is taken for dead (TCP keep-alive ends one whose peer is gone sooner).
  std::chrono::milliseconds deadConnectionLimit{std::chrono::minutes(10)};
  // Redirects followed before the request fails with INET_E_REDIRECT_FAILED.
  int maxRedirects = 10;
  // Sent from the start, to the origin of `url` only; a challenge asks OnAuthenticate.
  std::optional<Credentials> credentials;
  // Sent to a proxy from the start; a proxy's challenge asks OnAuthenticate.
  std::optional<Credentials> proxyCredentials;
};

// One HTTP POST over libcurl, run on the calling thread, with what a browser does around it:
// a redirect after the POST is followed (301, 302 and 303 with a GET, 307 and 308 with the
// body again, never from https to http), and a login asked for by the server or a proxy is
// asked of OnAuthenticate and the request sent again with it (Basic or Digest).
// TLS peers are always verified (against the system's store, or the bundle named by
// SSL_CERT_FILE / SSL_CERT_DIR).
class Request final {
 public:
  static constexpr std::uint64_t kProgressBytes = 1024;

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
  // The final answer's status, 0 when none came.
  std::int32_t StatusCode() const { return status_code_; }
  // Whether the last request of the chain that carried the body sent all of it: a server
  // that answers early and closes, or stops reading, never had the whole body.
  bool BodySentWhole() const { return body_sent_whole_; }
  // The address of the final answer (after redirects).
  const std::string& FinalUrl() const { return final_url_; }

 private:
  struct Transfer;
  struct Performed;

  // Runs one request of the chain to its end, an abort or a time-out.
  Performed Perform(void* multi, void* easy, Transfer& transfer, const PostOptions& options);

  RequestEvents& events_;
  std::atomic<bool> aborted_{false};
  std::atomic<bool> timed_out_{false};
  std::atomic<std::int32_t> status_code_{0};
  bool body_sent_whole_ = false;
  std::string final_url_;
  std::mutex wake_mutex_;
  void* multi_ = nullptr;  // the CURLM of a running Post, guarded by wake_mutex_
};

}  // namespace net
