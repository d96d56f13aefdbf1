/*
 * Parses the options of `sendora serve` into receiver options, starts a test receiver with them
 * and blocks until the process is interrupted. An option takes its value only when that value
 * parses and lies in range. Anything else prints the usage and returns 2, and a failed start
 * returns 1. Once the receiver runs, the first line of standard output is its port alone, followed
 * by its address and storage folder.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/sendora/Commands.h"
#include "upload/testing/Receiver.h"

namespace sendora_cli {

namespace {

int ServeUsage() {
  std::fprintf(stderr,
               "usage: sendora serve [--port N] [--dir DIR] [--fail N] [--status CODE] "
               "[--delay MS] [--tls CERT KEY] [--pages DIR]\n");
  return 2;
}

// The view is copied into a std::string because strtol needs a terminated string. The text passes
// only when all of it is a base-10 number with no overflow and within [lower, upper]. For example
// "80x" stops `end` at 'x' and fails, and "" fails even though strtol gives 0.
bool ParseNumber(std::string_view text, long lower, long upper, long& value) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtol(copy.c_str(), &end, 10);
  return !copy.empty() && end && *end == '\0' && errno == 0 && value >= lower && value <= upper;
}

}  // namespace

int RunServe(std::span<const std::string_view> args) {
  upload::testing::ReceiverOptions options;
  options.dir = "sendora-received";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    long number = 0;
    // A value that fails to parse drops to the last branch, so "--port 70000" is reported as the
    // bad argument '--port'.
    if (arg == "--port" && hasValue && ParseNumber(args[i + 1], 0, 65535, number)) {
      options.port = static_cast<std::uint16_t>(number);
      ++i;
    } else if (arg == "--dir" && hasValue) {
      options.dir = std::string(args[++i]);
    } else if (arg == "--fail" && hasValue && ParseNumber(args[i + 1], 0, 1000000, number)) {
      options.failCount = static_cast<int>(number);
      ++i;
    } else if (arg == "--status" && hasValue && ParseNumber(args[i + 1], 100, 599, number)) {
      options.failStatus = static_cast<int>(number);
      ++i;
    } else if (arg == "--delay" && hasValue &&
               ParseNumber(args[i + 1], 0, 24L * 3600 * 1000, number)) {
      options.delay = std::chrono::milliseconds(number);
      ++i;
    } else if (arg == "--pages" && hasValue) {
      options.pagesDir = std::string(args[++i]);
    } else if (arg == "--tls" && i + 2 < args.size()) {
      options.tlsCertificate = std::string(args[++i]);
      options.tlsKey = std::string(args[++i]);
    } else {
      std::fprintf(stderr, "sendora serve: bad argument '%.*s'\n", static_cast<int>(arg.size()),
                   arg.data());
      return ServeUsage();
    }
  }
  upload::testing::Receiver receiver(options);
  try {
    receiver.Start();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "sendora serve: %s\n", failure.what());
    return 1;
  }
  std::printf("%u\n", receiver.Port());
  std::printf("Receiving on %s, storing requests in %s\n", receiver.BaseUrl().c_str(),
              options.dir.c_str());
  if (!options.pagesDir.empty()) {
    std::printf("Serving the pages of %s at %s/\n", options.pagesDir.c_str(),
                receiver.BaseUrl().c_str());
  }
  // Standard output is buffered when it is a pipe, and Wait below does not return, so without this
  // flush a reader might never see the port.
  std::fflush(stdout);
  // Runs until the process is interrupted.
  receiver.Wait();
  return 0;
}

}  // namespace sendora_cli
