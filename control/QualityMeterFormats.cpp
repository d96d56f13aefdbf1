/*
 * Parses a semicolon-separated list of output formats and rates image sizes against them.
 * ParseQualityMeterFormats splits each entry on commas and checks that the three numeric fields
 * hold only digits, points and commas. It converts them with LeadingInteger and LeadingReal, and
 * the first bad entry stops parsing and clears complete. RateQuality compares the image's long and
 * short sides with the format's, so orientation does not matter.
 */
#include "control/QualityMeterFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "control/SplitList.h"

namespace Sendora {
namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// An empty field passes, because all_of is true on an empty range, and then converts to 0.
bool IsNumberField(std::u16string_view field) {
  return std::all_of(field.begin(), field.end(),
                     [](char16_t c) { return IsDigit(c) || c == u'.' || c == u','; });
}

// The leading decimal digits; saturates instead of wrapping on absurd lengths.
std::int32_t LeadingInteger(std::u16string_view field) {
  std::int64_t value = 0;
  for (char16_t c : field) {
    if (!IsDigit(c)) break;
    // For example, "99999999999" stops growing at 2147483647, and "12.5" gives 12 because the
    // point ends the digits.
    value =
        std::min<std::int64_t>(value * 10 + (c - u'0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

// The leading "digits[.digits]"; a field that starts with "." gives the fraction.
double LeadingReal(std::u16string_view field) {
  std::string ascii;
  bool point = false;
  for (char16_t c : field) {
    // Only the first point is kept: "1.2.3" reads as "1.2", and ".5" reads as 0.5.
    if (c == u'.' && !point) {
      point = true;
    } else if (!IsDigit(c)) {
      break;
    }
    ascii.push_back(static_cast<char>(c));
  }
  return std::strtod(ascii.c_str(), nullptr);
}

}  // namespace

QualityMeterFormatList ParseQualityMeterFormats(std::u16string_view text) {
  QualityMeterFormatList list;
  for (const auto& entry : SplitList(text, u';')) {
    const auto fields = SplitList(entry, u',');
    if (fields.size() != 4 || !IsNumberField(fields[1]) || !IsNumberField(fields[2]) ||
        !IsNumberField(fields[3])) {
      list.complete = false;
      break;
    }
    list.formats.push_back(
        {fields[0], LeadingInteger(fields[1]), LeadingInteger(fields[2]), LeadingReal(fields[3])});
  }
  return list;
}

QualityRating RateQuality(const QualityMeterFormat& format, std::int32_t width,
                          std::int32_t height) {
  const std::int64_t imageMax = std::max(width, height);
  const std::int64_t imageMin = std::min(width, height);
  const std::int64_t formatMax = std::max(format.width, format.height);
  const std::int64_t formatMin = std::min(format.width, format.height);
  // Example: a 1920x1080 format with ratio 1.5 and an 800x1280 image. 1280 and 800 fall short, but
  // scaled they are 1920 and 1200, so the result is Acceptable. At 1279x800 the truncated 1918 is
  // short, and the result is Low.
  if (imageMax >= formatMax && imageMin >= formatMin) return QualityRating::High;
  const double scaledMax = std::trunc(static_cast<double>(imageMax) * format.ratio);
  const double scaledMin = std::trunc(static_cast<double>(imageMin) * format.ratio);
  if (scaledMax >= static_cast<double>(formatMax) && scaledMin >= static_cast<double>(formatMin)) {
    return QualityRating::Acceptable;
  }
  return QualityRating::Low;
}

}  // namespace Sendora
