// A large file through a connection cut at 30%, 60% and 90% of it, to the tus reference
// server, sent as the upload session sends it: each failed attempt is tried again and resumes
// from the server's offset. Prints the bytes that went over the wire against the file's size
// (target at most 1.05), the time, the peak resident memory, and whether the server's copy is
// the file byte for byte.
//
//   resumable_cuts_bench [SIZE_MIB]     (1024 unless given; BENCH_TMPDIR picks the folder)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Exception.h"
#include "tests/support/CuttingProxy.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TusServer.h"
#include "upload/ResumableUpload.h"

namespace {

class Quiet final : public upload::ResumableProgress {
 public:
  void OnSent(std::uint64_t, std::uint64_t) override {}
};

// A file of `size` bytes whose every 4 KiB block differs, written in 1 MiB pieces.
void MakeFile(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> piece((1 << 20) / sizeof(std::uint64_t));
  std::uint64_t word = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < size; written += 1 << 20) {
    for (auto& value : piece)
      value = (word = word * 6364136223846793005ull + 1442695040888963407ull);
    out.write(reinterpret_cast<const char*>(piece.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(1 << 20, size - written)));
  }
}

bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::vector<char> x(1 << 20);
  std::vector<char> y(1 << 20);
  while (left && right) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() ||
        !std::equal(x.begin(), x.begin() + left.gcount(), y.begin())) {
      return false;
    }
  }
  return !left && !right;
}

}  // namespace

int main(int argc, char** argv) {
  if (!testsupport::TusServer::NodePresent() || !testsupport::TusServer::Installed()) {
    std::fprintf(stderr, "no tus server: %s\n", testsupport::TusServer::InstallHint().c_str());
    return 2;
  }
  Pixova::LibraryScope library;
  const std::uint64_t size = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024) << 20;
  const char* scratch = std::getenv("BENCH_TMPDIR");
  if (scratch) ::setenv("TMPDIR", scratch, 1);
  const testsupport::TemporaryHome home;
  const testsupport::TempFolder folder;
  const std::filesystem::path file = folder / "large.bin";
  MakeFile(file, size);

  testsupport::TusServer server;
  if (!server.Started()) return 2;
  testsupport::CuttingProxy proxy(server.Port(), {size * 3 / 10, size * 6 / 10, size * 9 / 10});
  upload::ResumableSettings settings;
  settings.endpoint = server.Endpoint(proxy.Port());

  const auto start = std::chrono::steady_clock::now();
  std::string address;
  int attempts = 0;
  Quiet progress;
  while (address.empty() && attempts < 10) {
    ++attempts;
    upload::ResumableUpload upload(settings);
    try {
      address = upload.Send({file, "large.bin", "application/octet-stream"}, progress);
    } catch (const Pixova::Exception&) {
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const bool whole = !address.empty() && SameFiles(file, server.StoredPath(address));
  const double ratio = static_cast<double>(proxy.Forwarded()) / static_cast<double>(size);
  std::printf(
      "file %llu MiB, cuts %d, attempts %d, sent %.4f of its size (target 1.05), "
      "%.1f s, peak %.1f MB, arrived %s\n",
      static_cast<unsigned long long>(size >> 20), proxy.Cuts(), attempts, ratio, seconds,
      static_cast<double>(usage.ru_maxrss) / 1024.0, whole ? "byte for byte" : "DIFFERENT");
  return whole && ratio <= 1.05 ? 0 : 1;
}
