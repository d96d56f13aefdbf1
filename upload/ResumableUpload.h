#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {
class Request;
}

namespace upload {

// What a resumable upload tells its session, and asks of it.
class ResumableProgress {
 public:
  // Bytes of the file the server has, of its size.
  virtual void OnSent(std::uint64_t done, std::uint64_t total) = 0;

 protected:
  ~ResumableProgress() = default;
};

struct ResumableFile {
  std::filesystem::path path;
  std::string name;  // the file name the server is told (Upload-Metadata filename)
  std::string type;  // its MIME type (Upload-Metadata filetype)
};

struct ResumableSettings {
  std::string endpoint;  // the tus endpoint, absolute
  std::chrono::milliseconds inactivityTimeout{0};
  std::string cookie;   // sent to the endpoint's own site only
  std::string referer;  // the page's address
  // The bytes one PATCH carries: what a cut connection can cost at most, and what is read into
  // memory at a time.
  std::uint64_t chunkBytes = 8 << 20;
};

// Sends one file at a time to a tus 1.0 server (creation, PATCH with Upload-Offset, HEAD to
// resume, the checksum extension with sha1 when the server offers it), reading it in chunks
// straight from the file: no copy of it is made. An upload stopped part way (a cut
// connection, a closed window) is found again by the file's fingerprint in the per-user
// registry and resumed from the server's offset; its record goes when the package that
// carries its address is accepted, or when the server no longer knows it.
class ResumableUpload final {
 public:
  explicit ResumableUpload(ResumableSettings settings);
  ~ResumableUpload();
  ResumableUpload(const ResumableUpload&) = delete;
  ResumableUpload& operator=(const ResumableUpload&) = delete;

  // Sends the file, or what the server does not have of it yet, and returns the upload's
  // address. Raises UploadException when the server or the connection fails; sent again, it
  // resumes where the server stands.
  std::string Send(const ResumableFile& file, ResumableProgress& progress);
  // Any thread: ends a running exchange with E_ABORT; later ones end at once.
  void Abort();
  // The status of the last answer, 0 when none came.
  std::int32_t LastStatus() const { return last_status_; }

  // The same file at the same endpoint always gives the same text: the endpoint, the size,
  // the times and a digest of the first and last MiB.
  static std::string Fingerprint(const std::filesystem::path& file, const std::string& endpoint);
  // The registry's record of an upload (its address), by fingerprint.
  static std::optional<std::string> Remembered(const std::string& fingerprint);
  static void Remember(const std::string& fingerprint, const std::string& address);
  // Removes the record of the upload at `address`, whatever its fingerprint.
  static void ForgetAddress(const std::string& address);

 private:
  struct Answer;
  // One request of the protocol to `url`, with the body given (a PATCH's chunk).
  Answer Exchange(const std::string& method, const std::string& url,
                  std::vector<std::string> headers, std::vector<std::uint8_t> body = {},
                  ResumableProgress* progress = nullptr, std::uint64_t offset = 0,
                  std::uint64_t total = 0);
  // The server's offset of the upload at `address`, or nothing when it no longer knows it.
  std::optional<std::uint64_t> OffsetOf(const std::string& address, std::uint64_t size);
  std::string Create(const ResumableFile& file, std::uint64_t size);
  bool OffersSha1();

  const ResumableSettings settings_;
  std::optional<bool> sha1_;  // whether the server takes sha1 checksums, once asked
  std::int32_t last_status_ = 0;
  std::mutex mutex_;  // guards request_ and aborted_
  net::Request* request_ = nullptr;
  bool aborted_ = false;
};

}  // namespace upload
