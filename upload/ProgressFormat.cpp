/*
 * Turns byte counts, second counts and progress positions into the text and percentage of a
 * progress display, and fills placeholders in its templates. Numbers are written as ASCII, widened
 * to UTF-16 and followed by the caller's unit word.
 */
#include "upload/ProgressFormat.h"

#include <algorithm>
#include <cstdio>

#include "pixova/Utils/Round.h"
#include "platform/com/Unicode.h"

namespace upload {

namespace {

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::uint64_t kMegabyte = 1024 * 1024;

std::u16string NumberWithUnit(std::uint64_t number, const std::u16string& unit) {
  return com::Utf8ToUtf16(std::to_string(number)) + u" " + unit;
}

}  // namespace

std::u16string FormatSize(std::uint64_t bytes, const SizeUnits& units) {
  // Anything from 0 to 1023 bytes shows as 1 kilobyte. 1048575 bytes gives "1023 kilobytes" and
  // 1048576 gives "1.00 megabytes".
  if (bytes < kMegabyte)
    return NumberWithUnit(std::max<std::uint64_t>(bytes / kKilobyte, 1), units.kilobytes);
  char number[64];
  std::snprintf(number, sizeof number, "%.2f",
                static_cast<double>(bytes) / static_cast<double>(kMegabyte));
  return com::Utf8ToUtf16(number) + u" " + units.megabytes;
}

std::u16string FormatDuration(std::uint64_t seconds, const DurationUnits& units) {
  // Whole days are dropped, so 90061 seconds reads "1 hours 1 minutes 1 seconds".
  const std::uint64_t hours = (seconds / 3600) % 24;
  const std::uint64_t minutes = (seconds / 60) % 60;
  const std::uint64_t rest = seconds % 60;
  std::u16string text;
  const auto append = [&text](std::uint64_t number, const std::u16string& unit) {
    if (!text.empty()) text += u' ';
    text += NumberWithUnit(number, unit);
  };
  if (hours > 0) append(hours, units.hours);
  if (minutes > 0) append(minutes, units.minutes);
  if (rest > 0 || text.empty()) append(rest, units.seconds);
  return text;
}

std::u16string ReplacePlaceholder(std::u16string text, std::u16string_view placeholder,
                                  std::u16string_view value) {
  // An empty placeholder would match at every position and never let the loop end.
  if (placeholder.empty()) return text;
  for (std::size_t at = text.find(placeholder); at != std::u16string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::int32_t ProgressPercentage(std::int32_t value, std::int32_t maximum) {
  // A scale of zero or less yields 0 instead of dividing by it.
  if (maximum <= 0) return 0;
  // 2 of 3 gives 66.67, which Pixova::Round turns into the whole percentage.
  return Pixova::Round(static_cast<double>(value) * 100.0 / maximum);
}

}  // namespace upload
