/*
 * Reads and writes the per-channel selection flags, checking the index against the fixed
 * five-entry array on every access.
 */
#include "pixova/transforms/PerChannelItem.h"

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

void PerChannelItem::SetIsChannelSelected(std::uint32_t channel, bool selected) {
  if (channel >= kChannels) Raise(ArgumentOutOfRangeException(u"channel index"));
  selected_[channel] = selected;
}

bool PerChannelItem::GetIsChannelSelected(std::uint32_t channel) const {
  if (channel >= kChannels) Raise(ArgumentOutOfRangeException(u"channel index"));
  return selected_[channel];
}

}  // namespace Pixova
