/*
 * Extrapolates the upload's total duration from the elapsed time and the progress made. It keeps
 * the total and remaining times only when they move by 5 % or more, and fills the [Total] and
 * [Current] placeholders in whole seconds.
 */
#include "upload/TimeEstimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace upload {

namespace {

constexpr std::uint32_t kOneHourMs = 3600000;
constexpr double kSmoothing = 0.05;

bool ChangedEnough(double fresh, std::uint32_t stored) {
  // Against a stored 60000, a fresh 62000 differs by 3.3 % and is ignored. A stored 0 counts as 1,
  // so every whole fresh value except 1 counts as a change.
  const double base = stored == 0 ? 1.0 : static_cast<double>(stored);
  return std::fabs(1.0 - fresh / base) >= kSmoothing;
}

}  // namespace

std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The truncation wraps about every 49.7 days, but the unsigned now - start_ still gives the
  // elapsed time across one wrap.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TimeEstimate::Reset() {
  total_ = 0;
  remaining_ = 0;
}

void TimeEstimate::Start(std::uint32_t tick) {
  start_ = tick;
}

std::u16string TimeEstimate::GetTimeEstimateText(std::int32_t value, std::int32_t maximum,
                                                 std::uint32_t now,
                                                 const std::u16string& estimatedTimeText,
                                                 const DurationUnits& units) {
  const std::uint32_t elapsed = now - start_;
  std::uint32_t total = 0;
  std::uint32_t remaining = 0;
  // Before any progress, the stored total, or one hour, is shown, with nothing remaining.
  if (value < 1) {
    total = total_ == 0 ? kOneHourMs : total_;
  } else {
    // Early in a long upload the extrapolation exceeds 32 bits; it saturates instead of
    // failing the progress report.
    const double extrapolated =
        std::round(static_cast<double>(elapsed) / value * static_cast<double>(maximum));
    const auto estimate = static_cast<std::uint32_t>(
        std::min(extrapolated, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    if (ChangedEnough(estimate, total_)) {
      total_ = estimate;
      total = estimate;
    } else {
      total = total_;
    }
    // Raising the total to the elapsed time keeps remaining from wrapping. For example, 30000 ms
    // elapsed at 25 of 100 extrapolates to 120000 ms, which leaves 90000.
    total = std::max(total, elapsed);
    remaining = total - elapsed;
    if (ChangedEnough(remaining, remaining_)) {
      remaining_ = remaining;
    } else {
      remaining = remaining_;
    }
  }
  // A remaining time kept from earlier can exceed a fresh total, so the larger of the two is shown
  // as the total.
  std::u16string text = ReplacePlaceholder(
      estimatedTimeText, u"[Total]", FormatDuration(std::max(total, remaining) / 1000, units));
  return ReplacePlaceholder(std::move(text), u"[Current]", FormatDuration(remaining / 1000, units));
}

}  // namespace upload
