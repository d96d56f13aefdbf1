#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace upload::testing {

struct ReceiverOptions {
  std::uint16_t port = 0;  // 0 picks a free port
  std::filesystem::path dir;
  int failCount = 0;  // the first requests answered with failStatus
  int failStatus = 500;
  std::chrono::milliseconds delay{0};    // before reading each request's body
  std::filesystem::path tlsCertificate;  // both set: HTTPS
  std::filesystem::path tlsKey;
  // Set: GET requests are answered with the files of this folder (pages that post here).
  std::filesystem::path pagesDir;
};

struct ReceivedPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::uint64_t size = 0;
  // The bytes of a text part up to kKeptValueBytes; a longer one goes to valueFile instead.
  std::string value;
  std::string valueFile;   // a long text part's file in the request's folder
  std::string storedFile;  // a file part's file in the request's folder

  static constexpr std::size_t kKeptValueBytes = 64 << 10;
};

struct ReceivedRequest {
  int number = 0;
  int status = 0;
  std::string target;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::vector<ReceivedPart> parts;
  std::filesystem::path folder;

  std::string Header(const std::string& lowerCaseName) const;
  const ReceivedPart* Part(const std::string& name) const;
};

// A multipart/form-data receiving server on 127.0.0.1. Every request is stored under the
// folder as a numbered folder (1, 2, ..., after the numbers an earlier run left there)
// holding fields.json, request.json and the files;
// file parts and long text parts are streamed to disk, so bodies of any size need bounded
// memory, and what is kept of each request is small.
class Receiver final {
 public:
  explicit Receiver(ReceiverOptions options);
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Binds and starts serving on its own thread; raises std::runtime_error on failure.
  void Start();
  std::uint16_t Port() const { return port_; }
  std::string BaseUrl() const;
  void Stop();
  // Blocks until Stop is called from another thread.
  void Wait();

  std::vector<ReceivedRequest> Requests() const;

 private:
  class Handler;

  ReceiverOptions options_;
  std::unique_ptr<Handler> handler_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace upload::testing
