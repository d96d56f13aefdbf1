#include "upload/testing/Receiver.h"

#include <httplib.h>
#include <iconv.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/text/JsonText.h"
#include "upload/testing/BlockFile.h"
#include "upload/testing/MultipartReader.h"

namespace upload::testing {

namespace {

using text::JsonString;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The file name a part's file is stored under: its last path component, never a path. A
// backslash is an ordinary character of a name here.
std::string StoredName(std::size_t index, const std::string& fileName) {
  // When there is no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // kept: "a/b.txt" gives "b.txt", "b.txt" stays as it is.
  std::string base = fileName.substr(fileName.find_last_of('/') + 1);
  std::replace_if(
      base.begin(), base.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '_');
  // A name such as "dir/" leaves nothing after the slash and becomes "file".
  if (base.empty() || base == "." || base == "..") base = "file";
  if (base.size() > 200) base.resize(200);
  // The part's index prefix keeps two parts with the same name apart: the third part
  // "x/report.pdf" is stored as "3-report.pdf".
  return std::to_string(index) + "-" + base;
}

std::string CharsetOf(const std::string& contentType) {
  const std::string lower = Lower(contentType);
  const auto at = lower.find("charset=");
  if (at == std::string::npos) return {};
  // 8 is the length of "charset=". Lower keeps the length, so a position found in the lower-case
  // copy indexes the original too: "text/plain; Charset=ISO-8859-1; x" gives "ISO-8859-1".
  const auto start = at + 8;
  const auto end = contentType.find_first_of("; \t", start);
  return contentType.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The part's text in UTF-8, decoded from the charset its part header names.
std::string DecodeValue(const std::string& bytes, const std::string& charset) {
  // When no conversion is possible, the raw bytes are returned unchanged: no charset, UTF-8
  // already, a charset iconv cannot open, or a conversion error.
  if (charset.empty() || Lower(charset) == "utf-8") return bytes;
  iconv_t handle = iconv_open("UTF-8", charset.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return bytes;
  // iconv needs writable char pointers, so it works on a copy of the bytes.
  std::string input = bytes;
  // The output buffer allows four bytes per input byte, plus a margin.
  std::string output(bytes.size() * 4 + 16, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
  iconv_close(handle);
  if (result == static_cast<std::size_t>(-1)) return bytes;
  // outLeft is the unused tail of the buffer, so the string is cut to what iconv wrote.
  output.resize(output.size() - outLeft);
  return output;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// In fields.json each part carries exactly one of three keys. Long text gets valueFile, other text
// gets its decoded value inline, and a file part gets file. Headers are written as name/value
// pairs, so repeated names are all kept.
void WriteRecord(const ReceivedRequest& request, const std::string& method) {
  std::ostringstream fields;
  fields << "[\n";
  for (std::size_t i = 0; i < request.parts.size(); ++i) {
    const ReceivedPart& part = request.parts[i];
    fields << "  {\"name\": " << JsonString(part.name)
           << ", \"fileName\": " << JsonString(part.fileName)
           << ", \"contentType\": " << JsonString(part.contentType) << ", \"size\": " << part.size;
    if (!part.valueFile.empty()) {
      fields << ", \"valueFile\": " << JsonString(part.valueFile);
    } else if (part.storedFile.empty()) {
      fields << ", \"value\": " << JsonString(DecodeValue(part.value, CharsetOf(part.contentType)));
    } else {
      fields << ", \"file\": " << JsonString(part.storedFile);
    }
    fields << "}" << (i + 1 < request.parts.size() ? "," : "") << "\n";
  }
  fields << "]\n";
  WriteFile(request.folder / "fields.json", fields.str());

  std::ostringstream info;
  info << "{\"number\": " << request.number << ", \"status\": " << request.status
       << ", \"method\": " << JsonString(method) << ", \"target\": " << JsonString(request.target)
       << ", \"headers\": [";
  bool first = true;
  for (const auto& [name, value] : request.headers) {
    info << (first ? "" : ", ") << "[" << JsonString(name) << ", " << JsonString(value) << "]";
    first = false;
  }
  info << "]}\n";
  WriteFile(request.folder / "request.json", info.str());
}

// The request's body as it came. The server library parses a multipart/form-data body itself
// whichever reader is asked (a third of the receiver's time went there); with no Content-Type it
// hands the bytes on untouched. The request is the server's own object, not a const one, and
// its headers are put back as soon as the body is read.
bool ReadRawBody(const httplib::Request& request, const httplib::ContentReader& reader,
                 const httplib::ContentReceiver& receiver) {
  auto& live = const_cast<httplib::Request&>(request);
  // The whole header map is copied because erase removes every Content-Type entry, and all of them
  // must come back.
  const httplib::Headers headers = live.headers;
  live.headers.erase("Content-Type");
  const bool read = reader(receiver);
  // The headers are restored whether the reader succeeded or not.
  live.headers = headers;
  return read;
}

// Numbering goes on after what an earlier run stored in the folder, so nothing is
// overwritten.
int HighestStoredNumber(const std::filesystem::path& dir) {
  int highest = 0;
  std::error_code error;
  // This overload takes an error_code, so a missing or unreadable folder yields no entries and
  // numbering starts from 0.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names of at most 9 digits count, which keeps std::stoi within int. With
    // folders "1", "7" and "notes", it returns 7 and the next request becomes 8.
    if (name.empty() || name.size() > 9 ||
        !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    highest = std::max(highest, std::stoi(name));
  }
  return highest;
}

}  // namespace

// Keys were lower-cased on the way in, so the caller must pass a lower-case name. It returns the
// first matching value, or an empty string if there is none.
std::string ReceivedRequest::Header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  return found == headers.end() ? std::string() : found->second;
}

// Returns the first part with that name, or nullptr. The pointer points into parts.
const ReceivedPart* ReceivedRequest::Part(const std::string& name) const {
  const auto found = std::find_if(parts.begin(), parts.end(),
                                  [&](const ReceivedPart& p) { return p.name == name; });
  return found == parts.end() ? nullptr : &*found;
}

class Receiver::Handler {
 public:
  // Giving either TLS path selects SSLServer. A server whose set-up failed (is_valid false) raises
  // an exception here instead of failing later.
  explicit Handler(const ReceiverOptions& options) : options_(options) {
    count_ = HighestStoredNumber(options.dir);
    if (!options.tlsCertificate.empty() || !options.tlsKey.empty()) {
      server_ = std::make_unique<httplib::SSLServer>(options.tlsCertificate.c_str(),
                                                     options.tlsKey.c_str());
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("cannot set up the server (TLS files?)");
    // The route takes a ContentReader, so Receive pulls the body in pieces instead of receiving it
    // whole.
    server_->Post(
        ".*", [this](const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader) { Receive(request, response, reader); });
    if (!options.pagesDir.empty() &&
        !server_->set_mount_point("/", std::filesystem::absolute(options.pagesDir).string())) {
      throw std::runtime_error("cannot serve pages from " + options.pagesDir.string());
    }
    server_->Get(".*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("Sendora receiver: POST multipart/form-data here.\n", "text/plain");
    });
  }

  httplib::Server& Server() { return *server_; }

  // The flag is set under the lock before notify_all, so neither WaitForStop nor a delayed Receive
  // can miss the wake-up.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    server_->stop();
  }

  void WaitForStop() {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [&] { return stopping_; });
  }

  // Returns a copy taken under the lock, so callers can read it while requests are still arriving.
  std::vector<ReceivedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Receive(const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) {
    ReceivedRequest record;
    {
      std::lock_guard lock(mutex_);
      // The number is taken under the lock, so concurrent requests get distinct numbers and
      // therefore distinct folders.
      record.number = ++count_;
    }
    if (options_.delay.count() > 0) {
      std::unique_lock lock(mutex_);
      // The delay waits on the same condition as Stop, so stopping cuts it short.
      stopped_.wait_for(lock, options_.delay, [&] { return stopping_; });
    }
    record.target = request.target;
    for (const auto& [name, value] : request.headers) record.headers.emplace(Lower(name), value);
    record.folder = options_.dir / std::to_string(record.number);
    std::error_code error;
    // A failure here is ignored at this point.
    std::filesystem::create_directories(record.folder, error);

    BlockFile file;
    bool ok = true;
    if (request.is_multipart_form_data()) {
      const std::optional<std::string> boundary =
          MultipartReader::BoundaryOf(request.get_header_value("Content-Type"));
      MultipartReader parts(
          boundary.value_or(std::string()),
          [&](const MultipartPartHeader& header) {
            // A new part first closes the previous part's file. If that close fails, the handler
            // returns false and the reader stops.
            if (!file.Close()) return false;
            ReceivedPart part;
            part.name = header.name;
            part.fileName = header.fileName;
            part.contentType = header.contentType;
            if (!header.fileName.empty()) {
              part.storedFile = StoredName(record.parts.size() + 1, header.fileName);
            }
            record.parts.push_back(std::move(part));
            const std::string& stored = record.parts.back().storedFile;
            // Text parts open no file; their data starts out in memory.
            return stored.empty() || file.Open(record.folder / stored);
          },
          [&](const char* data, std::size_t length) {
            // onPart always pushes a part before any of its data arrives, so back() is the current
            // part.
            ReceivedPart& part = record.parts.back();
            part.size += length;
            if (!part.storedFile.empty() || !part.valueFile.empty()) {
              return file.Write(data, length);
            }
            // kKeptValueBytes is 65,536. A value holding 65,000 bytes that receives 1,000 more
            // would reach 66,000, so the part moves to a file.
            if (part.value.size() + length <= ReceivedPart::kKeptValueBytes) {
              part.value.append(data, length);
              return true;
            }
            // Too long to keep: the text goes to a file as a file part's data does, and its
            // memory is given back.
            part.valueFile = StoredName(record.parts.size(), part.name + ".txt");
            if (!file.Open(record.folder / part.valueFile)) return false;
            const bool written = file.Write(part.value.data(), part.value.size());
            std::string().swap(part.value);
            return written && file.Write(data, length);
          });
      // The checks run left to right. Without a boundary the body is never read, and Complete
      // rejects a body that ends before the closing boundary; both lead to 400.
      ok = boundary &&
           ReadRawBody(
               request, reader,
               [&](const char* data, std::size_t length) { return parts.Feed(data, length); }) &&
           parts.Complete();
    } else {
      // Bodies that are not multipart are stored byte for byte in a file named body.
      ok = file.Open(record.folder / "body") &&
           reader([&](const char* data, std::size_t length) { return file.Write(data, length); });
    }
    // Closing the last file can still fail, and that failure turns the answer into 400.
    if (!file.Close()) ok = false;

    bool fail = false;
    {
      std::lock_guard lock(mutex_);
      // Numbers continue from earlier runs. If folders up to 5 exist and failCount is 2, the first
      // new request is 6 and none is failed.
      fail = record.number <= options_.failCount;
    }
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    for (const ReceivedPart& part : record.parts) {
      files += part.storedFile.empty() ? 0 : 1;
      bytes += part.size;
    }
    // An unreadable body takes precedence over the forced failure.
    if (!ok) {
      record.status = 400;
      response.set_content("The request body could not be read as multipart/form-data.\n",
                           "text/plain");
    } else if (fail) {
      record.status = options_.failStatus;
      response.set_content("<html><head><title>" + std::to_string(options_.failStatus) +
                               "</title></head><body><h1>Request " + std::to_string(record.number) +
                               " failed</h1><p>The receiver was told to fail the first " +
                               std::to_string(options_.failCount) +
                               " requests.</p></body></html>\n",
                           "text/html");
    } else {
      record.status = 200;
      response.set_content("Stored request " + std::to_string(record.number) + ": " +
                               std::to_string(record.parts.size()) + " parts, " +
                               std::to_string(files) + " files, " + std::to_string(bytes) +
                               " bytes.\n",
                           "text/plain");
    }
    response.status = record.status;
    // The record is written for every status, including 400 and forced failures.
    WriteRecord(record, request.method);
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
  }

  ReceiverOptions options_;
  std::unique_ptr<httplib::Server> server_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int count_ = 0;
  std::vector<ReceivedRequest> requests_;
};

Receiver::Receiver(ReceiverOptions options) : options_(std::move(options)) {}

Receiver::~Receiver() {
  Stop();
}

std::string Receiver::BaseUrl() const {
  const bool tls = !options_.tlsCertificate.empty();
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void Receiver::Start() {
  if (options_.dir.empty()) throw std::runtime_error("no folder to store requests in");
  std::filesystem::create_directories(options_.dir);
  handler_ = std::make_unique<Handler>(options_);
  httplib::Server& server = handler_->Server();
  // With port 0 the server picks a free port, and that port is reported back.
  if (options_.port == 0) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind to 127.0.0.1");
    port_ = static_cast<std::uint16_t>(port);
  } else {
    if (!server.bind_to_port("127.0.0.1", options_.port))
      throw std::runtime_error("cannot bind to 127.0.0.1:" + std::to_string(options_.port));
    port_ = options_.port;
  }
  // The thread keeps a reference to the server, which handler_ owns until the Receiver is
  // destroyed.
  thread_ = std::thread([&server] { server.listen_after_bind(); });
  // Stop before the loop runs would be missed by the server.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The destructor calls this. Before Start it does nothing; afterwards it stops the server and
// joins the listen thread.
void Receiver::Stop() {
  if (handler_) handler_->Stop();
  if (thread_.joinable()) thread_.join();
}

void Receiver::Wait() {
  // Before Start there is no handler, so Wait returns at once.
  if (handler_) handler_->WaitForStop();
}

std::vector<ReceivedRequest> Receiver::Requests() const {
  // Before Start this returns an empty list.
  return handler_ ? handler_->Requests() : std::vector<ReceivedRequest>{};
}

}  // namespace upload::testing
