#include "platform/net/Request.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/net/AnswerHeaders.h"
#include "platform/net/NetResult.h"
#include "platform/net/Url.h"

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

// How often one request may ask for a login before its answer is taken as it is.
constexpr int kMostLoginAsks = 5;
// An idle connection is probed after a minute and every 20 s after, so that one whose peer
// is gone (a router that forgot it, a laptop that slept) ends within a few minutes.
constexpr long kKeepAliveIdleSeconds = 60;
constexpr long kKeepAliveIntervalSeconds = 20;

// How long `socket` has carried no data either way, as the kernel counts it; nothing without
// a connection.
std::optional<std::chrono::milliseconds> QuietFor(int socket) {
  if (socket < 0) return std::nullopt;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  return std::chrono::milliseconds(std::min(info.tcpi_last_data_recv, info.tcpi_last_data_sent));
}

bool IsFollowedRedirect(std::int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

unsigned long CurlSchemes(Credentials::Scheme scheme) {
  switch (scheme) {
    case Credentials::Scheme::Basic:
      return CURLAUTH_BASIC;
    case Credentials::Scheme::Digest:
      return CURLAUTH_DIGEST;
    case Credentials::Scheme::Unknown:
      break;
  }
  return CURLAUTH_BASIC | CURLAUTH_DIGEST;
}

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
  std::uint64_t bodyStart = 0;  // where the body starts in its stream
  bool withBody = true;         // whether the request under way carries the body

  // Bytes moved either way, headers included; progress is kProgressBytes of them, or the end
  // of an answer's header block.
  std::uint64_t moved = 0;
  std::uint64_t movedAtProgress = 0;
  std::uint64_t movedSeen = 0;
  Clock::time_point lastProgress = Clock::now();
  Clock::time_point lastByte = Clock::now();
  curl_off_t lastSent = 0;
  curl_off_t lastReceived = 0;

  // The connection's socket while libcurl has one open, else -1.
  int socket = -1;

  std::string headerBlock;
  std::int32_t blockStatus = 0;
  // The last complete answer of the request under way: its status and header block.
  std::int32_t answerStatus = 0;
  std::string answerHeaders;
  // An exception from our side of a callback: libcurl is left by its own error return and
  // the exception is raised again once Post is back in C++ frames only.
  std::exception_ptr pending;

  // A new request of the chain: its counters start again, and starting it counts as progress.
  void Begin(bool carriesBody) {
    withBody = carriesBody;
    lastSent = 0;
    lastReceived = 0;
    answerStatus = 0;
    answerHeaders.clear();
    headerBlock.clear();
    blockStatus = 0;
    MarkProgress();
  }

  void MarkProgress() {
    lastProgress = lastByte = Clock::now();
    movedAtProgress = movedSeen = moved;
  }

  void Moved(std::uint64_t count) {
    if (count == 0) return;
    moved += count;
    const auto now = Clock::now();
    lastByte = now;
    movedSeen = moved;
    if (moved - movedAtProgress >= kProgressBytes) {
      lastProgress = now;
      movedAtProgress = moved;
    }
  }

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
      if (!t.options.body || !t.withBody) return 0;
      std::size_t done = 0;
      if (com::Failed(t.options.body->Read(buffer, size * count, &done))) {
        return CURL_READFUNC_ABORT;
      }
      return done;
    });
  }

  // libcurl rewinds the body to send it again (a login it answers itself); offsets count from
  // the body's start.
  static int SeekBody(void* self, curl_off_t offset, int origin) {
    return Guarded(self, int{CURL_SEEKFUNC_FAIL}, [&](Transfer& t) -> int {
      if (!t.options.body || origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
      return t.Rewind(static_cast<std::uint64_t>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    });
  }

  bool Rewind(std::uint64_t offset) {
    return com::Succeeded(options.body->Seek(static_cast<std::int64_t>(bodyStart + offset),
                                             com::SeekOrigin::Begin, nullptr));
  }

  static int SocketOpened(void* self, curl_socket_t socket, curlsocktype) {
    static_cast<Transfer*>(self)->socket = socket;
    return CURL_SOCKOPT_OK;
  }

  static int CloseSocket(void* self, curl_socket_t socket) {
    auto& t = *static_cast<Transfer*>(self);
    if (t.socket == socket) t.socket = -1;
    return ::close(socket);
  }

  // A count other than size * count makes libcurl end the transfer with an error.
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self) {
    return Guarded(self, std::size_t{0},
                   [&](Transfer& t) { return t.OnHeader(data, size * count); });
  }

  std::size_t OnHeader(char* data, std::size_t length) {
    const std::string_view line(data, length);
    Moved(length);
    if (line.starts_with("HTTP/")) {
      headerBlock.clear();
      blockStatus = StatusOfLine(line);
    }
    // A server that sends header lines without end would otherwise be held in memory whole.
    if (headerBlock.size() + line.size() > kMaxHeaderBlock) return 0;
    headerBlock.append(line);
    // The blank line ends a block; interim 1xx answers are not the response.
    if (line == "\r\n" || line == "\n") {
      MarkProgress();
      if (blockStatus >= 200) {
        answerStatus = blockStatus;
        answerHeaders = headerBlock;
        request.status_code_ = blockStatus;
        request.events_.OnResponse(blockStatus, headerBlock);
      }
    }
    return length;
  }

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    return Guarded(self, std::size_t{0}, [&](Transfer& t) -> std::size_t {
      if (t.request.aborted_) return 0;
      // Anything but the full count makes libcurl end the transfer with a write error.
      if (!t.request.events_.OnDataAvailable(std::span<const char>(data, size * count))) return 0;
      return size * count;
    });
  }

  static int Progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    return Guarded(self, 1, [&](Transfer& t) {
      if (t.request.aborted_) return 1;
      // The counters start again when libcurl sends the body once more within a request.
      if (sent < t.lastSent) t.lastSent = 0;
      if (received < t.lastReceived) t.lastReceived = 0;
      if (sent == t.lastSent && received == t.lastReceived) return 0;
      t.Moved(static_cast<std::uint64_t>(sent - t.lastSent + received - t.lastReceived));
      t.lastSent = sent;
      t.lastReceived = received;
      if (t.withBody) {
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

// How one request of the chain ended.
struct Request::Performed {
  int code = CURLE_OK;
  bool stopped = false;  // aborted, timed out or dead: the chain ends
  com::HRESULT stopResult = com::S_OK;
};

com::HRESULT Request::Post(const PostOptions& options) {
  status_code_ = 0;
  timed_out_ = false;
  body_sent_whole_ =
      options.bodySize == 0 || options.method == "HEAD" || options.method == "OPTIONS";
  final_url_ = options.url;
  Transfer transfer{*this, options};

  EasyHandle easy(curl_easy_init());
  MultiHandle multi(curl_multi_init());
  if (!easy || !multi) {
    events_.OnStop(com::E_OUTOFMEMORY);
    return com::E_OUTOFMEMORY;
  }
  CURL* e = easy.get();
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
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, kKeepAliveIdleSeconds);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::ReadBody);
  curl_easy_setopt(e, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::SeekBody);
  curl_easy_setopt(e, CURLOPT_SEEKDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Transfer::SocketOpened);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::CloseSocket);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());

  if (options.body) {
    options.body->Seek(0, com::SeekOrigin::Current, &transfer.bodyStart);
  }

  events_.OnStart();
  {
    std::lock_guard lock(wake_mutex_);
    multi_ = multi.get();
  }

  const Url origin = Url::Resolve(options.url);
  const std::string cookie = WithoutLineBreaks(options.cookie);
  // A login answers the site that asked for it, and goes nowhere else.
  std::optional<Credentials> login = options.credentials;
  Url loginOrigin = origin;
  std::optional<Credentials> proxyLogin = options.proxyCredentials;
  int loginAsks = 0;
  int proxyAsks = 0;
  int redirects = 0;
  bool secure = origin.Scheme() == "https";

  Transaction hop{options.url, options.method == "POST" || options.method == "PATCH"};
  bool bodySentBefore = false;
  HeaderList headers;
  com::HRESULT result = com::S_OK;
  for (;;) {
    const Url here = Url::Resolve(hop.url);
    curl_easy_setopt(e, CURLOPT_URL, hop.url.c_str());
    const bool post = options.method == "POST";
    if (options.method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (!post && options.method != "PATCH") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    } else if (hop.withBody) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, post ? nullptr : options.method.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.bodySize));
      if (bodySentBefore && options.body && !transfer.Rewind(0)) {
        result = INET_E_DOWNLOAD_FAILURE;
        break;
      }
      bodySentBefore = true;
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_COOKIE,
                     !cookie.empty() && here.SameOrigin(origin) ? cookie.c_str() : nullptr);
    const bool answerLogin = login && here.SameOrigin(loginOrigin);
    // With one scheme libcurl answers at once (Basic) or after a bodiless probe (Digest); with
    // both it would send the body once more without the login to learn which.
    curl_easy_setopt(e, CURLOPT_HTTPAUTH,
                     answerLogin ? CurlSchemes(login->scheme) : CURLAUTH_BASIC);
    curl_easy_setopt(e, CURLOPT_USERNAME, answerLogin ? login->userName.c_str() : nullptr);
    curl_easy_setopt(e, CURLOPT_PASSWORD, answerLogin ? login->password.c_str() : nullptr);
    if (proxyLogin) {
      curl_easy_setopt(e, CURLOPT_PROXYAUTH, CurlSchemes(proxyLogin->scheme));
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyLogin->userName.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyLogin->password.c_str());
    }

    HeaderList fresh;
    auto append = [&](const std::string& line) {
      curl_slist* grown = curl_slist_append(fresh.get(), line.c_str());
      if (grown) {
        (void)fresh.release();
        fresh.reset(grown);
      }
    };
    for (const std::string& line : events_.OnBeginningTransaction(hop)) {
      append(WithoutLineBreaks(line));
    }
    // Servers that ignore "Expect: 100-continue" would stall every request by a second.
    append("Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, fresh.get());
    headers = std::move(fresh);

    transfer.Begin(hop.withBody);
    final_url_ = hop.url;
    const Performed performed = Perform(multi.get(), e, transfer, options);
    // A failure of our own inside a callback goes on as the exception it was.
    if (transfer.pending) break;
    if (hop.withBody) {
      curl_off_t uploaded = 0;
      curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &uploaded);
      body_sent_whole_ = static_cast<std::uint64_t>(uploaded) >= options.bodySize;
    }
    if (performed.stopped) {
      result = performed.stopResult;
      break;
    }
    result = ResultOfCurlCode(performed.code);
    if (com::Failed(result)) break;

    const std::int32_t status = transfer.answerStatus;
    char* location = nullptr;
    if (IsFollowedRedirect(status) && options.method == "POST" &&
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      const Url next = Url::Resolve(location);
      // Past the hop limit, off the web, or from a secure site to a plain one.
      if (++redirects > options.maxRedirects || !next.IsHttp() ||
          (secure && next.Scheme() != "https")) {
        result = INET_E_REDIRECT_FAILED;
        break;
      }
      secure = secure || next.Scheme() == "https";
      // After a form POST a browser fetches the new address; only 307 and 308 ask for the
      // same request again.
      const Transaction to{next.Text(), hop.withBody && (status == 307 || status == 308)};
      events_.OnRedirect(status, to);
      hop = to;
      continue;
    }
    if (status == 401 || status == 407) {
      const bool proxy = status == 407;
      const LoginChallenge challenge = ParseLoginChallenge(transfer.answerHeaders, proxy);
      int& asks = proxy ? proxyAsks : loginAsks;
      if ((challenge.basic || challenge.digest) && asks < kMostLoginAsks) {
        const Credentials::Scheme scheme =
            challenge.digest ? Credentials::Scheme::Digest : Credentials::Scheme::Basic;
        AuthChallenge asked{proxy, hop.url, challenge.realm, scheme, asks};
        ++asks;
        if (std::optional<Credentials> answer = events_.OnAuthenticate(asked)) {
          answer->scheme = scheme;
          if (proxy) {
            proxyLogin = std::move(answer);
          } else {
            login = std::move(answer);
            loginOrigin = here;
          }
          continue;
        }
      }
    }
    break;
  }

  {
    std::lock_guard lock(wake_mutex_);
    multi_ = nullptr;
  }
  if (transfer.pending) std::rethrow_exception(transfer.pending);
  if (aborted_) result = com::E_ABORT;
  events_.OnStop(result);
  return result;
}

Request::Performed Request::Perform(void* multiHandle, void* easyHandle, Transfer& transfer,
                                    const PostOptions& options) {
  auto* multi = static_cast<CURLM*>(multiHandle);
  auto* e = static_cast<CURL*>(easyHandle);
  Performed performed;
  curl_multi_add_handle(multi, e);
  bool finished = false;
  while (!finished) {
    if (aborted_) break;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      performed.code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        performed.code = message->data.result;
        finished = true;
      }
    }
    if (finished || aborted_ || transfer.pending) break;
    const auto now = Clock::now();
    std::chrono::milliseconds left;
    if (options.inactivityTimeout.count() > 0) {
      left = std::chrono::duration_cast<std::chrono::milliseconds>(options.inactivityTimeout -
                                                                   (now - transfer.lastProgress));
      if (left.count() <= 0) {
        timed_out_ = true;
        performed.stopped = true;
        performed.stopResult = com::E_ABORT;
        break;
      }
    } else {
      left = std::chrono::duration_cast<std::chrono::milliseconds>(options.deadConnectionLimit -
                                                                   (now - transfer.lastByte));
      // Our callbacks see whole header lines only; the connection itself knows of every byte.
      if (left.count() <= 0) {
        if (const auto quiet = QuietFor(transfer.socket);
            quiet && *quiet < options.deadConnectionLimit) {
          transfer.lastByte = now - *quiet;
          continue;
        }
        performed.stopped = true;
        performed.stopResult = INET_E_CONNECTION_TIMEOUT;
        break;
      }
    }
    const int wait = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 1, 100));
    curl_multi_poll(multi, nullptr, 0, wait, nullptr);
  }
  if (aborted_) {
    performed.stopped = true;
    performed.stopResult = com::E_ABORT;
  }
  curl_multi_remove_handle(multi, e);
  return performed;
}

}  // namespace net
