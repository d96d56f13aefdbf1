/*
 * Each method takes mutex_. current_ moves within the raw range minimum_..maximum_; in user mode,
 * reads map it linearly onto user_minimum_..user_maximum_ through scale_. Each setter of a bound
 * or of the mode reinitialises: it re-sorts the bounds, clears the abort and changed flags, and
 * resets current_ to minimum_. Increment raises progress_changed_, which TakeProgressChanged
 * consumes.
 */
#include "pixova/Common/ProgressHost.h"

#include <algorithm>
#include <utility>

namespace Pixova {

bool ProgressHost::CheckAbort() {
  std::lock_guard lock(mutex_);
  return abort_;
}

void ProgressHost::SetAbort(bool abort) {
  std::lock_guard lock(mutex_);
  abort_ = abort;
}

std::int32_t ProgressHost::GetProgressMinValue() {
  std::lock_guard lock(mutex_);
  return user_mode_ ? user_minimum_ : minimum_;
}

void ProgressHost::SetProgressMinValue(std::int32_t value) {
  std::lock_guard lock(mutex_);
  minimum_ = value;
  InitializeLocked();
}

std::int32_t ProgressHost::GetProgressMaxValue() {
  std::lock_guard lock(mutex_);
  return user_mode_ ? user_maximum_ : maximum_;
}

void ProgressHost::SetProgressMaxValue(std::int32_t value) {
  std::lock_guard lock(mutex_);
  maximum_ = value;
  InitializeLocked();
}

void ProgressHost::Initialize() {
  std::lock_guard lock(mutex_);
  InitializeLocked();
}

void ProgressHost::InitializeLocked() {
  // Swapping lets bounds given in either order still form a valid range.
  if (minimum_ > maximum_) std::swap(minimum_, maximum_);
  if (user_minimum_ > user_maximum_) std::swap(user_minimum_, user_maximum_);
  abort_ = false;
  progress_changed_ = false;
  current_ = minimum_;
  const double span = static_cast<double>(maximum_) - static_cast<double>(minimum_);
  // A zero span keeps scale 1. Example: raw 0..200 and user 0..100 give scale 0.5, so current 50
  // reads as 25.
  scale_ = (user_mode_ && span > 0)
               ? (static_cast<double>(user_maximum_) - static_cast<double>(user_minimum_)) / span
               : 1.0;
}

void ProgressHost::Increment(std::int32_t delta) {
  std::lock_guard lock(mutex_);
  // 64-bit arithmetic: the span of two 32-bit values does not fit in 32 bits.
  const std::int64_t lowest = std::int64_t{minimum_} - current_;
  const std::int64_t highest = std::int64_t{maximum_} - current_;
  // The clamp keeps current_ inside the range, e.g. current 95, maximum 100 and delta 10 give a
  // step of 5.
  const std::int64_t step = std::clamp<std::int64_t>(delta, lowest, highest);
  const bool was_at_minimum = current_ == minimum_;
  const auto scaled = [this] {
    return static_cast<std::int64_t>((static_cast<double>(current_) - minimum_) * scale_);
  };
  const std::int64_t before = scaled();
  current_ = static_cast<std::int32_t>(current_ + step);
  // In user mode, after the first step, a change is flagged only when the mapped value moves.
  // Otherwise, any step away from the minimum, or any nonzero step, flags a change.
  if (user_mode_ && !was_at_minimum) {
    progress_changed_ = progress_changed_ || scaled() != before;
  } else if (was_at_minimum || step != 0) {
    progress_changed_ = true;
  }
}

std::int32_t ProgressHost::GetProgressCurValue() {
  std::lock_guard lock(mutex_);
  if (!user_mode_) return current_;
  // Offsets from the raw minimum, scales, then adds the user minimum.
  return static_cast<std::int32_t>((static_cast<double>(current_) - minimum_) * scale_ +
                                   user_minimum_);
}

std::int32_t ProgressHost::GetUserProgressMinValue() {
  std::lock_guard lock(mutex_);
  return user_minimum_;
}

void ProgressHost::SetUserProgressMinValue(std::int32_t value) {
  std::lock_guard lock(mutex_);
  user_minimum_ = value;
  InitializeLocked();
}

std::int32_t ProgressHost::GetUserProgressMaxValue() {
  std::lock_guard lock(mutex_);
  return user_maximum_;
}

void ProgressHost::SetUserProgressMaxValue(std::int32_t value) {
  std::lock_guard lock(mutex_);
  user_maximum_ = value;
  InitializeLocked();
}

bool ProgressHost::GetProgressUserMode() {
  std::lock_guard lock(mutex_);
  return user_mode_;
}

void ProgressHost::SetProgressUserMode(bool on) {
  std::lock_guard lock(mutex_);
  user_mode_ = on;
  InitializeLocked();
}

bool ProgressHost::TakeProgressChanged() {
  std::lock_guard lock(mutex_);
  return std::exchange(progress_changed_, false);
}

}  // namespace Pixova
