#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Sendora {

// An output format the quality meter compares images with: width x height pixels, and the
// enlargement ratio still rated acceptable.
struct QualityMeterFormat {
  std::u16string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double ratio = 0;

  bool operator==(const QualityMeterFormat&) const = default;
};

struct QualityMeterFormatList {
  std::vector<QualityMeterFormat> formats;
  // False when an entry was malformed; `formats` then holds the entries before it.
  bool complete = true;
};

// "name,width,height,ratio;..." with empty entries and fields dropped. Stops at the first
// entry that does not have four fields or whose numbers hold other characters than digits,
// "." and ",".
QualityMeterFormatList ParseQualityMeterFormats(std::u16string_view text);

enum class QualityRating { High, Acceptable, Low };

// How well an image of width x height pixels fills `format`, in either orientation.
QualityRating RateQuality(const QualityMeterFormat& format, std::int32_t width,
                          std::int32_t height);

}  // namespace Sendora
