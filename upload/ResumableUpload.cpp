/*
 * Sends one file over the tus resumable protocol, one chunk per PATCH, and keeps the server
 * address of each upload under a per-user registry key. The key is a fingerprint of the file and
 * endpoint, so a later Send of the same file resumes where the server stands. Send drives the
 * flow: Remembered and OffsetOf try a known upload, Create and Remember start a new one,
 * OffersSha1 decides on per-chunk checksums, and every request goes through Exchange. Abort may
 * come from another thread; mutex_ guards the aborted_ flag and request_, the pointer to the
 * running request.
 */
#include "upload/ResumableUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "platform/crypt/Base64.h"
#include "platform/crypt/Hasher.h"
#include "platform/net/NetResult.h"
#include "platform/net/Request.h"
#include "platform/net/Url.h"
#include "platform/registry/RegistryHive.h"
#include "upload/UploadResult.h"

namespace upload {

namespace {

constexpr std::u16string_view kRecordsKey = u"Software\\Tarvix\\Sendora3\\ResumableUploads";
// Exchange adds this header to every request.
constexpr const char* kTusVersion = "Tus-Resumable: 1.0.0";
// The part of each end of a file that its fingerprint reads.
constexpr std::uint64_t kFingerprintEnd = 1 << 20;

// Raises UploadException with the message converted to UTF-16. Being noreturn, a call to it ends
// the caller's path.
[[noreturn]] void Fail(com::HRESULT code, const std::string& message) {
  Pixova::Raise(Pixova::UploadException(code, com::Utf8ToUtf16(message)));
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The value of header `name` (lower case) in an answer's header block, trimmed; empty when
// it has none.
std::string HeaderValue(const std::string& block, std::string_view name) {
  // The search runs on a lower-cased copy of the same length, so its offsets also index `block`.
  // The value is cut from the original and keeps its case.
  const std::string lower = Lower(block);
  // The leading "\n" keeps the status line from matching and keeps a longer name such as
  // "x-upload-offset" from matching "upload-offset". Only the first match counts.
  const std::string wanted = "\n" + std::string(name) + ":";
  const std::size_t at = lower.find(wanted);
  if (at == std::string::npos) return {};
  std::size_t start = at + wanted.size();
  std::size_t end = block.find('\n', start);
  if (end == std::string::npos) end = block.size();
  while (start < end && (block[start] == ' ' || block[start] == '\t')) ++start;
  while (end > start && (block[end - 1] == '\r' || block[end - 1] == ' ')) --end;
  return block.substr(start, end - start);
}

std::optional<std::uint64_t> Number(const std::string& text) {
  // Only plain digits are accepted, with no sign or space. The 19-digit limit keeps every accepted
  // text below 2^64, so std::stoull cannot throw.
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoull(text);
}

std::string Base64(std::string_view text) {
  return crypto::Base64Encode(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Each byte becomes two lower-case hex digits; the three-char buffer holds them plus the
// terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (const std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// An open file, closed when it goes.
class OpenFile {
 public:
  // O_CLOEXEC keeps the descriptor out of child processes.
  explicit OpenFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Reads `count` bytes at `offset` whole; false when the file ends or fails before.
  bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
    while (count > 0) {
      // pread leaves the file position alone and may return fewer bytes than asked, so the loop
      // continues until the count is met. A return of 0 means the file ended first.
      const ssize_t got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
      if (got <= 0) return false;
      buffer += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

// One tus exchange: its extra headers, and what the answer says.
class ExchangeEvents final : public net::RequestEvents {
 public:
  explicit ExchangeEvents(std::vector<std::string> headers, ResumableProgress* progress = nullptr,
                          std::uint64_t offset = 0, std::uint64_t total = 0)
      : headers_(std::move(headers)), progress_(progress), offset_(offset), total_(total) {}

  std::vector<std::string> OnBeginningTransaction(const net::Transaction&) override {
    return headers_;
  }
  void OnProgress(std::uint64_t sent, std::uint64_t) override {
    // The request reports bytes of this body only, so adding the chunk's start offset gives the
    // position in the whole file.
    if (progress_) progress_->OnSent(offset_ + sent, total_);
  }
  // The raw header block is kept so callers can read it with HeaderValue.
  void OnResponse(std::int32_t, std::string_view headers) override { answerHeaders = headers; }

  std::string answerHeaders;

 private:
  std::vector<std::string> headers_;
  ResumableProgress* progress_;
  std::uint64_t offset_;
  std::uint64_t total_;
};

}  // namespace

// `result` is the transport outcome from Post and `status` is the HTTP status. `bodySentWhole`
// records the request's BodySentWhole.
struct ResumableUpload::Answer {
  com::HRESULT result = com::S_OK;
  std::int32_t status = 0;
  std::string headers;
  bool bodySentWhole = false;
};

ResumableUpload::ResumableUpload(ResumableSettings settings) : settings_(std::move(settings)) {}

ResumableUpload::~ResumableUpload() = default;

void ResumableUpload::Abort() {
  std::lock_guard lock(mutex_);
  // The flag also covers an exchange that has not started yet, which then aborts itself before
  // posting.
  aborted_ = true;
  if (request_) request_->Abort();
}

std::string ResumableUpload::Fingerprint(const std::filesystem::path& file,
                                         const std::string& endpoint) {
  // The record key combines the endpoint, size, modification time, birth time and the bytes at
  // both ends of the file. Any failure returns an empty string, which Send treats as an unreadable
  // file.
  struct statx info {};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0) {
    return {};
  }
  const OpenFile open(file);
  if (!open.IsOpen()) return {};
  auto hasher = crypto::Hasher::Create(crypto::HashAlgorithm::Sha1);
  char facts[160];
  std::snprintf(facts, sizeof facts, "%llu %lld.%09u %lld.%09u\n",
                static_cast<unsigned long long>(info.stx_size),
                static_cast<long long>(info.stx_mtime.tv_sec), info.stx_mtime.tv_nsec,
                static_cast<long long>((info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : 0),
                (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_nsec : 0u);
  hasher->Update(
      std::span(reinterpret_cast<const std::uint8_t*>(endpoint.data()), endpoint.size()));
  hasher->Update(std::span(reinterpret_cast<const std::uint8_t*>(facts), std::strlen(facts)));
  const std::uint64_t size = info.stx_size;
  const std::uint64_t head = std::min(size, kFingerprintEnd);
  // The tail starts where the head ends or 1 MiB before the end, whichever is later, so the two
  // reads never overlap. At 1572864 bytes the head is 1048576 bytes and the tail 524288 bytes. A
  // file of 500 bytes has an empty tail.
  const std::uint64_t tail_at = size - std::min(size - head, kFingerprintEnd);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(head));
  if (!open.ReadAt(0, bytes.data(), bytes.size())) return {};
  hasher->Update(bytes);
  bytes.resize(static_cast<std::size_t>(size - tail_at));
  if (!open.ReadAt(tail_at, bytes.data(), bytes.size())) return {};
  hasher->Update(bytes);
  return Hex(hasher->Finish());
}

std::optional<std::string> ResumableUpload::Remembered(const std::string& fingerprint) {
  std::optional<std::u16string> address;
  // Registry errors are swallowed and read as no record.
  Pixova::CatchAll([&] {
    address = registry::RegistryHive::Read(registry::Hive::CurrentUser)
                  .GetText(kRecordsKey, com::Utf8ToUtf16(fingerprint));
  });
  // An empty value counts as no record, because ForgetAddress blanks values instead of deleting
  // them.
  if (!address || address->empty()) return std::nullopt;
  return com::Utf16ToUtf8(*address);
}

void ResumableUpload::Remember(const std::string& fingerprint, const std::string& address) {
  Pixova::CatchAll([&] {
    auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
    hive.SetValue(kRecordsKey, com::Utf8ToUtf16(fingerprint), com::Utf8ToUtf16(address));
    hive.Commit();
  });
}

void ResumableUpload::ForgetAddress(const std::string& address) {
  Pixova::CatchAll([&] {
    auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
    const std::u16string wanted = com::Utf8ToUtf16(address);
    bool changed = false;
    // Every fingerprint that points at the address is blanked, and the hive is committed only if
    // at least one was.
    for (const std::u16string& name : hive.ValueNames(kRecordsKey)) {
      if (hive.GetText(kRecordsKey, name) == wanted) {
        hive.SetValue(kRecordsKey, name, std::u16string());
        changed = true;
      }
    }
    if (changed) hive.Commit();
  });
}

ResumableUpload::Answer ResumableUpload::Exchange(const std::string& method, const std::string& url,
                                                  std::vector<std::string> headers,
                                                  std::vector<std::uint8_t> body,
                                                  ResumableProgress* progress, std::uint64_t offset,
                                                  std::uint64_t total) {
  // Protocol headers follow the caller's own. The offset content type is added only for PATCH.
  headers.push_back(kTusVersion);
  if (!settings_.referer.empty()) headers.push_back("Referer: " + settings_.referer);
  if (method == "PATCH") headers.push_back("Content-Type: application/offset+octet-stream");
  ExchangeEvents events(std::move(headers), progress, offset, total);
  net::Request request(events);
  const std::uint64_t size = body.size();
  auto stream = com::MakeObject<com::MemoryStream>(std::move(body));
  net::PostOptions options;
  options.method = method;
  options.url = url;
  options.body = stream.Get();
  options.bodySize = size;
  options.cookie = settings_.cookie;
  options.inactivityTimeout = settings_.inactivityTimeout;
  // A tus server answers where it is asked; a redirect is not followed with the body.
  options.maxRedirects = 0;
  {
    std::lock_guard lock(mutex_);
    // An Abort that came before this point aborts the request at once. Abort calls made during
    // Post reach it through request_, which is reset once Post returns.
    if (aborted_) request.Abort();
    request_ = &request;
  }
  const com::HRESULT result = request.Post(options);
  {
    std::lock_guard lock(mutex_);
    request_ = nullptr;
  }
  last_status_ = request.StatusCode();
  return {result, request.StatusCode(), events.answerHeaders, request.BodySentWhole()};
}

std::optional<std::uint64_t> ResumableUpload::OffsetOf(const std::string& address,
                                                       std::uint64_t size) {
  // A HEAD request has no body, so no progress is reported.
  const Answer answer = Exchange("HEAD", address, {});
  if (com::Failed(answer.result)) {
    Fail(answer.result, "The resumable upload could not be asked where it stands.");
  }
  // Gone, expired or no longer ours: it starts again.
  if (answer.status == 404 || answer.status == 410 || answer.status == 403) return std::nullopt;
  if (answer.status != 200 && answer.status != 204) {
    Fail(kErrorHttpStatus, "The resumable upload endpoint answered HEAD with status " +
                               std::to_string(answer.status) + ".");
  }
  const std::optional<std::uint64_t> offset = Number(HeaderValue(answer.headers, "upload-offset"));
  const std::optional<std::uint64_t> length = Number(HeaderValue(answer.headers, "upload-length"));
  // The server's offset must exist and not exceed the file's size. A length, when given, must
  // equal the size. An Upload-Length of 2000 for a 1500-byte file therefore starts a new upload.
  if (!offset || *offset > size || (length && *length != size)) return std::nullopt;
  return offset;
}

std::string ResumableUpload::Create(const ResumableFile& file, std::uint64_t size) {
  // File name and type travel Base64-encoded in Upload-Metadata; only status 201 is accepted.
  const Answer answer = Exchange(
      "POST", settings_.endpoint,
      {"Upload-Length: " + std::to_string(size),
       "Upload-Metadata: filename " + Base64(file.name) + ",filetype " + Base64(file.type)});
  if (com::Failed(answer.result)) {
    Fail(answer.result, "The resumable upload endpoint could not be reached.");
  }
  if (answer.status != 201) {
    Fail(kErrorHttpStatus, "The resumable upload endpoint refused the upload (status " +
                               std::to_string(answer.status) + ").");
  }
  // The Location value is resolved against the endpoint, so a relative address works. The result
  // must be valid and pass IsHttp.
  const net::Url address =
      net::Url::Resolve(HeaderValue(answer.headers, "location"), settings_.endpoint);
  if (!address.Valid() || !address.IsHttp()) {
    Fail(kErrorHttpStatus, "The resumable upload endpoint gave no address for the upload.");
  }
  return address.Text();
}

bool ResumableUpload::OffersSha1() {
  // The OPTIONS answer is asked once per object and cached in sha1_. A non-2xx status means no
  // checksums instead of a failure.
  if (!sha1_) {
    const Answer answer = Exchange("OPTIONS", settings_.endpoint, {});
    if (com::Failed(answer.result)) {
      Fail(answer.result, "The resumable upload endpoint could not be reached.");
    }
    const std::string extensions = Lower(HeaderValue(answer.headers, "tus-extension"));
    const std::string algorithms = Lower(HeaderValue(answer.headers, "tus-checksum-algorithm"));
    sha1_ = (answer.status == 200 || answer.status == 204) &&
            extensions.find("checksum") != std::string::npos &&
            algorithms.find("sha1") != std::string::npos;
  }
  return *sha1_;
}

std::string ResumableUpload::Send(const ResumableFile& file, ResumableProgress& progress) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file.path, error);
  if (error) Fail(com::E_FAIL, "The file " + file.path.string() + " cannot be read.");
  // The fingerprint is taken before any request; an empty result means the file could not be read.
  const std::string fingerprint = Fingerprint(file.path, settings_.endpoint);
  if (fingerprint.empty()) Fail(com::E_FAIL, "The file " + file.path.string() + " cannot be read.");

  std::string address;
  std::optional<std::uint64_t> offset;
  if (std::optional<std::string> known = Remembered(fingerprint)) {
    offset = OffsetOf(*known, size);
    if (offset) address = *known;
  }
  if (!offset) {
    address = Create(file, size);
    // The address is stored right after creation, so a Send cut short later can resume from it.
    Remember(fingerprint, address);
    offset = 0;
  }
  const bool checksum = OffersSha1();
  const OpenFile open(file.path);
  if (!open.IsOpen()) Fail(com::E_FAIL, "The file " + file.path.string() + " cannot be read.");
  // This first report shows the resumed position before any chunk is sent.
  progress.OnSent(*offset, size);
  // A file of size 0 sends no PATCH and returns the new address.
  while (*offset < size) {
    const std::uint64_t count =
        std::min(std::max<std::uint64_t>(settings_.chunkBytes, 1), size - *offset);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(count));
    if (!open.ReadAt(*offset, chunk.data(), chunk.size())) {
      Fail(com::E_FAIL, "The file " + file.path.string() + " ended before its size.");
    }
    std::vector<std::string> headers = {"Upload-Offset: " + std::to_string(*offset)};
    if (checksum) {
      auto hasher = crypto::Hasher::Create(crypto::HashAlgorithm::Sha1);
      hasher->Update(chunk);
      // The digest covers this chunk only and is sent in Base64.
      headers.push_back("Upload-Checksum: sha1 " + crypto::Base64Encode(hasher->Finish()));
    }
    const Answer answer =
        Exchange("PATCH", address, std::move(headers), std::move(chunk), &progress, *offset, size);
    if (com::Failed(answer.result)) {
      Fail(answer.result, "The connection to the resumable upload endpoint failed.");
    }
    if (answer.status == 409) {
      // The server stands elsewhere than we thought: ask it, and go on from there.
      offset = OffsetOf(address, size);
      if (!offset) Fail(kErrorHttpStatus, "The resumable upload was lost by the server.");
      continue;
    }
    if (answer.status == 404 || answer.status == 410) {
      // Blanking the address makes the next Send create a fresh upload instead of asking for a
      // lost one.
      ForgetAddress(address);
      Fail(kErrorHttpStatus, "The resumable upload was lost by the server.");
    }
    const std::optional<std::uint64_t> reached =
        Number(HeaderValue(answer.headers, "upload-offset"));
    // The new offset must move forward and stay within the size. A server that accepts nothing
    // therefore raises instead of making the loop repeat.
    if ((answer.status != 204 && answer.status != 200) || !reached || *reached <= *offset ||
        *reached > size) {
      Fail(kErrorHttpStatus, "The resumable upload endpoint refused a part of the file (status " +
                                 std::to_string(answer.status) + ").");
    }
    offset = reached;
    progress.OnSent(*offset, size);
  }
  return address;
}

}  // namespace upload
