/*
 * Tests the quality meter format parser and the rating of image sizes. ParseQualityMeterFormats
 * splits text into formats and reports whether it read the whole text. RateQuality compares a
 * width and height with one format's size and factor.
 */
#include <gtest/gtest.h>

#include "control/QualityMeterFormats.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

// Entries split on ';' and fields on ','. Empty fields are dropped, and each entry needs four
// fields: name, width, height and factor. Parsing stops at the first malformed entry and reports
// complete false. Numbers are read leniently: .5 and 12.9 truncate to 0 and 12, 1.5.7 reads as
// 1.5, and a huge width saturates to 2147483647. A trailing space or a negative height makes the
// entry malformed.
TEST(QualityMeterFormats, ParsesEntriesAndStopsAtTheFirstMalformedOne) {
  struct Case {
    std::u16string_view text;
    std::vector<QualityMeterFormat> expected;
    bool complete;
  } cases[] = {
      {u"10x15,1800,1200,1.5;13x18,2100,1500,1.5",
       {{u"10x15", 1800, 1200, 1.5}, {u"13x18", 2100, 1500, 1.5}},
       true},
      {u"", {}, true},
      {u";;", {}, true},
      {u"A,,1,2,3", {{u"A", 1, 2, 3.0}}, true},  // empty fields are dropped first
      {u"A,100,200", {}, false},
      {u"A,1,1,1;B,x,1,1", {{u"A", 1, 1, 1.0}}, false},
      {u"A,1,2,1,5", {}, false},
      {u"A,1,1,1;B,1,1,1;C,1,-1,1;D,1,1,1", {{u"A", 1, 1, 1.0}, {u"B", 1, 1, 1.0}}, false},
      {u"A,.5,12.9,.25", {{u"A", 0, 12, 0.25}}, true},
      {u"A,1,1,1.5.7", {{u"A", 1, 1, 1.5}}, true},
      {u"A,99999999999,1,1", {{u"A", 2147483647, 1, 1.0}}, true},
      {u" spaced name ,1,1,1", {{u" spaced name ", 1, 1, 1.0}}, true},
      {u"A,1 ,1,1", {}, false},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseQualityMeterFormats(c.text);
    EXPECT_EQ(parsed.formats, c.expected) << com::Utf16ToUtf8(c.text);
    EXPECT_EQ(parsed.complete, c.complete) << com::Utf16ToUtf8(c.text);
  }
}

// High when the image covers the format in either orientation. Acceptable when it covers it after
// multiplying by the factor: 800 x 1200 scales to 1200 x 1800, the format turned, while 799 scales
// only to 1198.
TEST(QualityMeterFormats, RatesInEitherOrientation) {
  const QualityMeterFormat format{u"10x15", 1800, 1200, 1.5};
  struct Case {
    std::int32_t width, height;
    QualityRating expected;
  } cases[] = {
      {1200, 1800, QualityRating::High},
      {1800, 1200, QualityRating::High},
      {5000, 5000, QualityRating::High},
      {1000, 1500, QualityRating::Acceptable},
      {1500, 1000, QualityRating::Acceptable},
      {800, 1200, QualityRating::Acceptable},  // exactly 1200 x 1800 after scaling
      {799, 1200, QualityRating::Low},         // 1198 falls short
      {700, 1000, QualityRating::Low},
      {0, 0, QualityRating::Low},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RateQuality(format, c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

TEST(QualityMeterFormats, ScalingTruncatesAndDoesNotOverflow) {
  // 667 * 1.5 = 1000.5 truncates to 1000.
  EXPECT_EQ(RateQuality({u"a", 1000, 1000, 1.5}, 667, 667), QualityRating::Acceptable);
  EXPECT_EQ(RateQuality({u"a", 1001, 1001, 1.5}, 667, 667), QualityRating::Low);
  // The scaled products here exceed 32 bits. The Acceptable result shows they are not wrapped to a
  // small or negative number.
  EXPECT_EQ(RateQuality({u"a", 2147483647, 2147483647, 2.0}, 2147483647, 1073741824),
            QualityRating::Acceptable);
}

}  // namespace
}  // namespace Sendora
