/*
 * BeginEvents records the start time and extends the host's range by the new steps. UpdateEvents
 * checks the time-out, then forwards the step count and polls for an abort.
 */
#include "pixova/Common/InternalEventsHost.h"

#include <algorithm>
#include <limits>

#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

void IInternalEventsHostImpl::BeginEvents(std::uint32_t steps) {
  start_ = std::chrono::steady_clock::now();
  if (!events_) return;
  const std::int32_t maximum = events_->GetProgressMaxValue();
  // The sum is computed in 64 bits and clamped to the int32 maximum, so a range near that limit
  // saturates rather than wrapping.
  const std::int64_t end = std::int64_t{maximum} + steps;
  // The old maximum becomes the new minimum, so this span follows the steps already reported.
  events_->SetProgressMinValue(maximum);
  events_->SetProgressMaxValue(static_cast<std::int32_t>(
      std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max())));
  events_->Initialize();
}

void IInternalEventsHostImpl::UpdateEvents(std::int32_t delta) {
  if (time_out_ != 0) {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed > std::chrono::milliseconds(time_out_)) Raise(TimeOutException());
  }
  if (!events_) return;
  events_->Increment(delta);
  if (events_->CheckAbort()) Raise(AbortedException());
}

}  // namespace Pixova
