#pragma once

#include <cstdint>

namespace Pixova {
class IProgressHost;
}

namespace thumbnails {

// Splits a progress host's user range into equal stages; the work of a stage reports
// inside the range set for it. Does nothing without a host.
class ProgressStages final {
 public:
  ProgressStages(Pixova::IProgressHost* host, std::int32_t count);

  // The user range from the start of stage `first` to the start of stage `last`.
  void Set(std::int32_t first, std::int32_t last);
  // The next stage, one stage long.
  void Next();
  // Brings the host to the end of the whole range.
  void Complete();

 private:
  Pixova::IProgressHost* host_;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 0;
  double step_ = 0;
  std::int32_t next_ = 0;
};

// Raises AbortedException when the host asks to stop.
void CheckAbort(Pixova::IProgressHost* host);

}  // namespace thumbnails
