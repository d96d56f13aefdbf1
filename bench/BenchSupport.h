#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

// The milliseconds since `clock` was started.
inline double ElapsedMs(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The middle figure of a benchmark's rounds (the upper of the two middle ones for an even
// count): a round that the rest of a busy machine slowed down stays at the end.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The program's first argument as a count of at least 1, or `fallback` without one.
inline int CountArgument(int argc, char** argv, int fallback) {
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

}  // namespace bench
