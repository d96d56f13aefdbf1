#pragma once

#include <array>
#include <cstdint>

namespace Pixova {

// Which of the five destination channels an operation may write, and whether a
// destination's alpha channel counts among them.
class PerChannelItem {
 public:
  static constexpr std::uint32_t kChannels = 5;

  // An index outside the five raises ArgumentOutOfRangeException ("channel index").
  void SetIsChannelSelected(std::uint32_t channel, bool selected);
  bool GetIsChannelSelected(std::uint32_t channel) const;
  void SetIncludeAlpha(bool include) { include_alpha_ = include; }
  bool GetIncludeAlpha() const { return include_alpha_; }

 private:
  std::array<bool, kChannels> selected_ = {true, true, true, true, true};
  bool include_alpha_ = false;
};

}  // namespace Pixova
