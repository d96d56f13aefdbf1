#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// The tus reference server (@tus/server with @tus/file-store, which scripts/install-deps puts
// into the build's node/ folder) on 127.0.0.1, storing its uploads in a folder of its own:
// each upload is a file named by the last segment of its address. Runs until the object goes.
class TusServer {
 public:
  static std::filesystem::path Modules() {
    return std::filesystem::path(SENDORA_BINARY_DIR) / "node" / "node_modules";
  }
  // Whether Node is installed: without it the tests of resumable uploads are skipped.
  static bool NodePresent() { return std::system("node --version >/dev/null 2>&1") == 0; }
  // Whether the packages are installed; with Node present, their absence is a failure.
  static bool Installed() {
    return std::filesystem::exists(Modules() / "@tus" / "server" / "package.json") &&
           std::filesystem::exists(Modules() / "@tus" / "file-store" / "package.json");
  }
  static std::string InstallHint() {
    return "@tus/server is not installed in " + Modules().string() +
           ": run scripts/install-deps --node-modules " + Modules().parent_path().string();
  }

  TusServer()
      : process_({"/usr/bin/env", "node",
                  std::string(SENDORA_SOURCE_DIR) + "/tests/support/tus_server.mjs",
                  Modules().string(), (folder_ / "uploads").string()}) {
    port_ = std::atoi(process_.ReadLine().c_str());
  }

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Endpoint(int port = 0) const {
    return "http://127.0.0.1:" + std::to_string(port ? port : port_) + "/files";
  }
  // Where the server keeps the upload at `address`, and what it holds of it.
  std::filesystem::path StoredPath(const std::string& address) const {
    return folder_ / "uploads" / address.substr(address.rfind('/') + 1);
  }
  std::string Stored(const std::string& address) const { return ReadFile(StoredPath(address)); }
  // Makes the server forget the upload at `address`, as an expired one is.
  void Forget(const std::string& address) const {
    const std::string id = address.substr(address.rfind('/') + 1);
    std::filesystem::remove(folder_ / "uploads" / id);
    std::filesystem::remove(folder_ / "uploads" / (id + ".json"));
  }

 private:
  TempFolder folder_;
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace testsupport
