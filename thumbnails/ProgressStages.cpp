/*
 * Maps numbered stages onto a progress host's user range. The constructor records the range and
 * divides it by the stage count. Set narrows the host to the span between two stage starts, and
 * Next continues from where the last Set ended. Complete advances the host by the whole recorded
 * range.
 */
#include "thumbnails/ProgressStages.h"

#include <algorithm>

#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"

namespace thumbnails {

ProgressStages::ProgressStages(Pixova::IProgressHost* host, std::int32_t count) : host_(host) {
  if (!host_) return;
  minimum_ = host_->GetUserProgressMinValue();
  maximum_ = host_->GetUserProgressMaxValue();
  // A count of 0 or less gives a step of 0, so every stage is empty. Example: a range of 0..100 in
  // 6 stages gives a step of 16.67, and Set(0, 5) sets 0..83.
  step_ = count > 0 ? (static_cast<double>(maximum_) - minimum_) / count : 0;
}

void ProgressStages::Set(std::int32_t first, std::int32_t last) {
  if (!host_) return;
  host_->SetUserProgressMinValue(minimum_ + Pixova::Round(first * step_));
  // Clamped to the recorded maximum so that rounding can never push the last stage past it.
  host_->SetUserProgressMaxValue(std::min(minimum_ + Pixova::Round(last * step_), maximum_));
  next_ = last;
}

void ProgressStages::Next() {
  Set(next_, next_ + 1);
}

void ProgressStages::Complete() {
  if (host_) host_->Increment(maximum_ - minimum_);
}

void CheckAbort(Pixova::IProgressHost* host) {
  if (host && host->CheckAbort()) Pixova::Raise(Pixova::AbortedException());
}

}  // namespace thumbnails
