// Start-up of the control window: from starting `sendora window --json` to its InitComplete
// line, and the program's peak resident size, against a bare Qt window (BareWindow) that
// shows an empty window the same way. Each program runs RUNS times, alternately; the table
// gives the median and the fastest start-up and the largest peak.
//
//   window_startup_bench BUILD_DIR [RUNS]
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

struct Run {
  double startupMs = -1;
  double peakMb = 0;
};

// Starts `argv`, waits for a line with InitComplete on its standard output, ends it with
// SIGTERM and reads its peak resident size.
Run Measure(std::vector<std::string> argv) {
  constexpr std::chrono::seconds kStartLimit{30};
  Run run;
  const auto start = std::chrono::steady_clock::now();
  testsupport::ChildProcess program(std::move(argv));
  if (!program.Started()) return run;
  if (program.ReadUntil("InitComplete", kStartLimit).find("InitComplete") != std::string::npos) {
    run.startupMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  program.Signal(SIGTERM);
  // Drain so the program never blocks on a full pipe while it ends.
  program.ReadToEnd();
  rusage usage{};
  program.Wait(&usage);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

void Report(const char* name, std::vector<Run> runs, double baseMedian) {
  std::vector<double> times;
  double peak = 0;
  for (const Run& run : runs) {
    if (run.startupMs >= 0) times.push_back(run.startupMs);
    peak = std::max(peak, run.peakMb);
  }
  if (times.empty()) {
    std::printf("%-16s no InitComplete\n", name);
    return;
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-16s median %7.1f ms  fastest %7.1f ms  ratio %5.2f  peak %6.1f MB  (%zu runs)\n",
              name, median, times.front(), baseMedian > 0 ? median / baseMedian : 1.0, peak,
              times.size());
}

double Median(const std::vector<Run>& runs) {
  std::vector<double> times;
  for (const Run& run : runs) {
    if (run.startupMs >= 0) times.push_back(run.startupMs);
  }
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_startup_bench BUILD_DIR [RUNS]\n");
    return 2;
  }
  const std::string build = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::vector<std::string> sendora = {build + "/apps/sendora/sendora", "window", "--json"};
  const std::vector<std::string> bare = {build + "/bench/bare_window"};
  std::vector<Run> ours;
  std::vector<Run> floor;
  // One of each first, unmeasured: the page cache holds the libraries afterwards.
  Measure(sendora);
  Measure(bare);
  for (int i = 0; i < runs; ++i) {
    ours.push_back(Measure(sendora));
    floor.push_back(Measure(bare));
  }
  const double base = Median(floor);
  Report("bare Qt window", floor, base);
  Report("sendora window", ours, base);
  return 0;
}
