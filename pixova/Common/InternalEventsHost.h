#pragma once

#include <chrono>
#include <cstdint>

namespace Pixova {

class IProgressHost;

// Forwards the progress of one long operation (decoding, conversion, a transform) to an
// attached progress host, and stops the operation when the host asks for an abort or the
// time-out has passed. Successive operations on the same host continue its range.
class IInternalEventsHostImpl {
 public:
  void SetEvents(IProgressHost* events) { events_ = events; }
  IProgressHost* GetEvents() const { return events_; }
  // 0 means no time-out.
  void SetTimeOut(std::uint32_t milliseconds) { time_out_ = milliseconds; }
  std::uint32_t GetTimeOut() const { return time_out_; }

  // Starts a span of `steps` steps after those already reported to the host.
  void BeginEvents(std::uint32_t steps);
  // Reports `delta` steps; raises TimeOutException or AbortedException.
  void UpdateEvents(std::int32_t delta);

 private:
  IProgressHost* events_ = nullptr;
  std::uint32_t time_out_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace Pixova
