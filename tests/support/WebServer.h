#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// One request as tests/support/web_server.py saw it.
struct SeenRequest {
  std::string method;
  std::string target;
  std::uint64_t length = 0;
  std::string cookie;       // "-" when none
  std::string loginScheme;  // "Basic", "Digest" or "-"
  bool proxyLogin = false;
  std::string idempotencyKey;  // "-" when none
  std::string contentType;     // "-" when none
};

// A web server we did not write (Python's http.server with python-multipart) that answers as
// sites and proxies do: redirects, logins, Retry-After (see web_server.py). Runs until the
// object goes. With a certificate and key it speaks HTTPS.
class WebServer {
 public:
  explicit WebServer(const std::string& certificate = {}, const std::string& key = {})
      : process_(Arguments(certificate, key)) {
    port_ = std::atoi(process_.ReadLine().c_str());
    scheme_ = certificate.empty() ? "http" : "https";
  }

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
  }

  // Every request so far, in order.
  std::vector<SeenRequest> Log() const {
    const std::string insecure = scheme_ == "https" ? " -k" : "";
    const std::string text = RunCommand("curl -s" + insecure + " --noproxy '*' " + Url("/log"));
    std::vector<SeenRequest> seen;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      if (fields.size() < 8) continue;
      seen.push_back({fields[0], fields[1], std::stoull(fields[2]), fields[3], fields[4],
                      fields[5] != "-", fields[6], fields[7]});
    }
    return seen;
  }

 private:
  static std::vector<std::string> Arguments(const std::string& certificate,
                                            const std::string& key) {
    std::vector<std::string> argv = {
        "/usr/bin/python3", std::string(SENDORA_SOURCE_DIR) + "/tests/support/web_server.py"};
    if (!certificate.empty()) {
      argv.push_back(certificate);
      argv.push_back(key);
    }
    return argv;
  }

  ChildProcess process_;
  int port_ = 0;
  std::string scheme_;
};

}  // namespace testsupport
