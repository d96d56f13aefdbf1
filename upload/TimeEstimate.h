#pragma once

#include <cstdint>
#include <string>

#include "upload/ProgressFormat.h"

namespace upload {

// Milliseconds of a monotonic clock, wrapping like a 32-bit tick count.
std::uint32_t TickCount();

// The progress dialog's time estimate: the whole upload's duration extrapolated from the
// part done, smoothed so that changes below 5 % do not make the text flicker.
class TimeEstimate final {
 public:
  // Send resets both smoothed values; the Started notice records the start tick.
  void Reset();
  void Start(std::uint32_t tick);

  // The text of `estimatedTimeText` ("[Current]" remaining of "[Total]") for the position
  // `value` of `maximum`, at the time `now`.
  std::u16string GetTimeEstimateText(std::int32_t value, std::int32_t maximum, std::uint32_t now,
                                     const std::u16string& estimatedTimeText,
                                     const DurationUnits& units);

  std::uint32_t SmoothedTotal() const { return total_; }
  std::uint32_t SmoothedRemaining() const { return remaining_; }

 private:
  std::uint32_t start_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t remaining_ = 0;
};

}  // namespace upload
