#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace upload {

// The unit words of the control's text properties (KilobytesText, MegabytesText, ...).
struct SizeUnits {
  std::u16string kilobytes;
  std::u16string megabytes;
};

struct DurationUnits {
  std::u16string hours;
  std::u16string minutes;
  std::u16string seconds;
};

// Below 1 MiB whole kilobytes (at least 1), otherwise megabytes with two decimals:
// 500 -> "1 kilobytes", 1572864 -> "1.50 megabytes".
std::u16string FormatSize(std::uint64_t bytes, const SizeUnits& units);

// Hours (modulo a day), minutes and seconds, each only when non-zero; seconds also when
// nothing else was written: 0 -> "0 seconds", 3725 -> "1 hours 2 minutes 5 seconds".
std::u16string FormatDuration(std::uint64_t seconds, const DurationUnits& units);

// Replaces every occurrence of `placeholder` (e.g. "[Current]") in `text`.
std::u16string ReplacePlaceholder(std::u16string text, std::u16string_view placeholder,
                                  std::u16string_view value);

// The percentage shown for a position on the 0..`maximum` progress scale.
std::int32_t ProgressPercentage(std::int32_t value, std::int32_t maximum);

}  // namespace upload
