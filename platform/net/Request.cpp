#include "platform/net/Request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/net/NetResult.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// The most of one answer's header block that is kept; beyond it the request fails.
constexpr std::size_t kMaxHeaderBlock = 1 << 20;

void InitializeCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// A header value must not be able to start a header of its own.
std::string WithoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
  return text;
}

}  // namespace

com::HRESULT ResultOfCurlCode(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return com::S_OK;
    case CURLE_ABORTED_BY_CALLBACK:
      return com::E_ABORT;
    case CURLE_URL_MALFORMAT:
      return INET_E_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
      return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return INET_E_CONNECTION_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
      return INET_E_SECURITY_PROBLEM;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
      return INET_E_AUTHENTICATION_REQUIRED;
    case CURLE_TOO_MANY_REDIRECTS:
      return INET_E_REDIRECT_FAILED;
    case CURLE_OUT_OF_MEMORY:
      return com::E_OUTOFMEMORY;
    default:
      return INET_E_DOWNLOAD_FAILURE;
  }
}

// The state one Post shares with libcurl's callbacks.
struct Request::Transfer {
  Transfer(Request& owner, const PostOptions& postOptions) : request(owner), options(postOptions) {}

  Request& request;
  const PostOptions& options;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastSent = -1;
  curl_off_t lastReceived = -1;
  std::string headerBlock;
  std::int32_t blockStatus = 0;
  // An exception from our side of a callback: libcurl is left by its own error return and
  // the exception is raised again once Post is back in C++ frames only.
  std::exception_ptr pending;

  void Touch() { lastActivity = Clock::now(); }

  // Runs a callback's body; anything it throws is kept and `failed` goes back to libcurl.
  template <class Result, class Body>
  static Result Guarded(void* self, Result failed, Body body) noexcept {
    auto& t = *static_cast<Transfer*>(self);
    try {
      return body(t);
    } catch (...) {
      if (!t.pending) t.pending = std::current_exception();
      return failed;
    }
  }

  static std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* self) {
    return Guarded(self, std::size_t{CURL_READFUNC_ABORT}, [&](Transfer& t) -> std::size_t {
      if (t.request.aborted_) return CURL_READFUNC_ABORT;
      if (!t.options.body) return 0;
      std::size_t done = 0;
      if (com::Failed(t.options.body->Read(buffer, size * count, &done))) {
        return CURL_READFUNC_ABORT;
      }
      return done;
    });
  }

  static int SeekBody(void* self, curl_off_t offset, int origin) {
    return Guarded(self, int{CURL_SEEKFUNC_FAIL}, [&](Transfer& t) -> int {
      if (!t.options.body || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
      return com::Succeeded(t.options.body->Seek(offset, com::SeekOrigin::Begin, nullptr))
                 ? CURL_SEEKFUNC_OK
                 : CURL_SEEKFUNC_FAIL;
    });
  }

  // A count other than size * count makes libcurl end the transfer with an error.
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self) {
    return Guarded(self, std::size_t{0},
                   [&](Transfer& t) { return t.OnHeader(data, size * count); });
  }

  std::size_t OnHeader(char* data, std::size_t length) {
    const std::string_view line(data, length);
    Touch();
    if (line.starts_with("HTTP/")) {
      headerBlock.clear();
      const auto space = line.find(' ');
      blockStatus = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
    }
    // A server that sends header lines without end would otherwise be held in memory whole.
    if (headerBlock.size() + line.size() > kMaxHeaderBlock) return 0;
    headerBlock.append(line);
    // The blank line ends a block; interim 1xx answers are not the response.
    if ((line == "\r\n" || line == "\n") && blockStatus >= 200) {
      request.status_code_ = blockStatus;
      request.events_.OnResponse(blockStatus, headerBlock);
    }
    return length;
  }

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    return Guarded(self, std::size_t{0}, [&](Transfer& t) -> std::size_t {
      if (t.request.aborted_) return 0;
      t.Touch();
      // Anything but the full count makes libcurl end the transfer with a write error.
      if (!t.request.events_.OnDataAvailable(std::span<const char>(data, size * count))) return 0;
      return size * count;
    });
  }

  static int Progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    return Guarded(self, 1, [&](Transfer& t) {
      if (t.request.aborted_) return 1;
      if (sent != t.lastSent || received != t.lastReceived) {
        t.lastSent = sent;
        t.lastReceived = received;
        t.Touch();
        t.request.events_.OnProgress(static_cast<std::uint64_t>(sent), t.options.bodySize);
      }
      return 0;
    });
  }
};

Request::Request(RequestEvents& events) : events_(events) {
  InitializeCurl();
}

Request::~Request() = default;

void Request::Abort() {
  aborted_ = true;
  std::lock_guard lock(wake_mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

com::HRESULT Request::Post(const PostOptions& options) {
  status_code_ = 0;
  timed_out_ = false;
  Transfer transfer{*this, options};

  EasyHandle easy(curl_easy_init());
  MultiHandle multi(curl_multi_init());
  if (!easy || !multi) {
    events_.OnStop(com::E_OUTOFMEMORY);
    return com::E_OUTOFMEMORY;
  }
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, options.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // OpenSSL's own convention for another trust store; verification itself stays on.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_easy_setopt(e, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
    curl_easy_setopt(e, CURLOPT_CAPATH, dir);
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.bodySize));
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::ReadBody);
  curl_easy_setopt(e, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::SeekBody);
  curl_easy_setopt(e, CURLOPT_SEEKDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
  const std::string cookie = WithoutLineBreaks(options.cookie);
  if (!cookie.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, cookie.c_str());
  if (options.credentials) {
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    curl_easy_setopt(e, CURLOPT_USERNAME, options.credentials->userName.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, options.credentials->password.c_str());
  }

  events_.OnStart();
  HeaderList headers;
  auto append = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown) {
      (void)headers.release();
      headers.reset(grown);
    }
  };
  for (const std::string& line : events_.OnBeginningTransaction()) append(WithoutLineBreaks(line));
  // Servers that ignore "Expect: 100-continue" would stall every request by a second.
  append("Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  curl_multi_add_handle(multi.get(), e);
  {
    std::lock_guard lock(wake_mutex_);
    multi_ = multi.get();
  }
  transfer.Touch();

  CURLcode done = CURLE_OK;
  bool finished = false;
  while (!finished) {
    if (aborted_) break;
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      done = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done = message->data.result;
        finished = true;
      }
    }
    if (finished || aborted_) break;
    int wait = 100;
    if (options.inactivityTimeout.count() > 0) {
      const auto silence = Clock::now() - transfer.lastActivity;
      if (silence >= options.inactivityTimeout) {
        timed_out_ = true;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          options.inactivityTimeout - silence);
      wait = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 1, 100));
    }
    curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr);
  }

  {
    std::lock_guard lock(wake_mutex_);
    multi_ = nullptr;
  }
  curl_multi_remove_handle(multi.get(), e);
  // A failure of our own inside a callback goes on as the exception it was.
  if (transfer.pending) std::rethrow_exception(transfer.pending);

  com::HRESULT result;
  if (aborted_ || timed_out_) {
    result = com::E_ABORT;
  } else {
    result = ResultOfCurlCode(done);
  }
  events_.OnStop(result);
  return result;
}

}  // namespace net
