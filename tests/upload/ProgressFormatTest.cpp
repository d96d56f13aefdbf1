/*
 * Checks the upload progress helpers: rounding, size and duration text built from unit words the
 * caller passes in, placeholder replacement, percentage scaling, and a TimeEstimate that
 * extrapolates a total time from the fraction done and the elapsed milliseconds. Each result is
 * UTF-16 and is compared as UTF-8 through Utf8.
 */
#include <gtest/gtest.h>

#include <string>

#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/Utils/Round.h"
#include "platform/com/Unicode.h"
#include "upload/ProgressFormat.h"
#include "upload/TimeEstimate.h"

namespace upload {
namespace {

// The formatters take their unit words from these sets, and the expected strings show each word
// written after its number.
const SizeUnits kSizes{u"kilobytes", u"megabytes"};
const DurationUnits kDurations{u"hours", u"minutes", u"seconds"};
const std::u16string kEstimated = u"Estimated time: [Current] of [Total]";

std::string Utf8(const std::u16string& text) {
  return com::Utf16ToUtf8(text);
}

TEST(Round, RoundsHalvesUpAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(Pixova::Round(2.5), 3);
  // -2.5 gives -2 while 2.5 gives 3, so halves round toward positive infinity, not away from zero.
  EXPECT_EQ(Pixova::Round(-2.5), -2);
  EXPECT_EQ(Pixova::Round(2.49), 2);
  EXPECT_EQ(Pixova::Round(-0.5), 0);
  EXPECT_EQ(Pixova::Round(2147483647.0), 2147483647);
  // 3e9 is above the int32 maximum accepted at the line before, so Round throws instead of
  // wrapping.
  EXPECT_THROW(Pixova::Round(3e9), Pixova::OverflowException);
  EXPECT_THROW(Pixova::Round(-3e9), Pixova::OverflowException);
}

TEST(FormatSize, KilobytesBelowOneMegabyteThenMegabytes) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "1 kilobytes"},          {500, "1 kilobytes"},        {1048575, "1023 kilobytes"},
      {1048576, "1.00 megabytes"}, {1572864, "1.50 megabytes"}, {6ULL << 30, "6144.00 megabytes"},
  };
  // Kilobytes are truncated (1048575 / 1024 = 1023.99 gives 1023) but never shown below 1, so 0
  // and 500 bytes both read 1. From 1048576 on, megabytes get two decimals: 1572864 / 1048576 =
  // 1.50.
  for (const auto& c : cases) EXPECT_EQ(Utf8(FormatSize(c.bytes, kSizes)), c.text) << c.bytes;
}

TEST(FormatDuration, WritesOnlyTheNonZeroUnitsAndDropsWholeDays) {
  const struct {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},
      {60, "1 minutes"},
      {3725, "1 hours 2 minutes 5 seconds"},
      {3600, "1 hours"},
      {86400 + 61, "1 minutes 1 seconds"},
      {86400, "0 seconds"},
  };
  // 86461 seconds loses its whole day and keeps 61 seconds, which is "1 minutes 1 seconds". For
  // 86400 nothing is left, so it falls back to "0 seconds".
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(FormatDuration(c.seconds, kDurations)), c.text) << c.seconds;
  }
}

TEST(ReplacePlaceholder, ReplacesEveryOccurrenceAndLeavesOtherTextAlone) {
  // The replacement holds the placeholder, yet the result has it once per match, so the search
  // goes on after each inserted text instead of rescanning it.
  EXPECT_EQ(Utf8(ReplacePlaceholder(u"[A] and [A]", u"[A]", u"x[A]")), "x[A] and x[A]");
  EXPECT_EQ(Utf8(ReplacePlaceholder(u"no placeholder", u"[A]", u"x")), "no placeholder");
}

TEST(ProgressPercentage, RoundsTheScaleOntoAHundred) {
  EXPECT_EQ(ProgressPercentage(0, 10000), 0);
  // The scale runs to 10000, so 49 is 0.49 % and rounds to 0, while 50 is 0.5 % and rounds up to
  // 1.
  EXPECT_EQ(ProgressPercentage(49, 10000), 0);
  EXPECT_EQ(ProgressPercentage(50, 10000), 1);
  EXPECT_EQ(ProgressPercentage(10000, 10000), 100);
}

TEST(TimeEstimate, BeforeTheFirstStepItGuessesAnHour) {
  TimeEstimate estimate;
  estimate.Reset();
  estimate.Start(1000);
  EXPECT_EQ(Utf8(estimate.GetTimeEstimateText(0, 10000, 5000, kEstimated, kDurations)),
            "Estimated time: 0 seconds of 1 hours");
}

TEST(TimeEstimate, ExtrapolatesAndIgnoresChangesBelowFivePercent) {
  TimeEstimate estimate;
  estimate.Start(0);
  // A quarter done after 30 s: 120 s in all, 90 s left.
  EXPECT_EQ(Utf8(estimate.GetTimeEstimateText(2500, 10000, 30000, kEstimated, kDurations)),
            "Estimated time: 1 minutes 30 seconds of 2 minutes");
  // The total is in milliseconds: 30000 ms at 2500 of 10000 gives 30000 * 4 = 120000.
  EXPECT_EQ(estimate.SmoothedTotal(), 120000u);
  // 2 % slower: the total stays; the remaining time moves by more than 5 %.
  EXPECT_EQ(Utf8(estimate.GetTimeEstimateText(5000, 10000, 61200, kEstimated, kDurations)),
            "Estimated time: 58 seconds of 2 minutes");
  // Half done at 61200 ms extrapolates to 122400, only 2 % above 120000, so the total is kept. The
  // remaining 120000 - 61200 = 58800 ms shows as 58 seconds.
  EXPECT_EQ(estimate.SmoothedTotal(), 120000u);
  // Much slower: the new extrapolation is taken.
  EXPECT_EQ(Utf8(estimate.GetTimeEstimateText(5000, 10000, 90000, kEstimated, kDurations)),
            "Estimated time: 1 minutes 30 seconds of 3 minutes");
  // 90000 ms at half done gives 180000, 50 % off the kept total, so it replaces it.
  EXPECT_EQ(estimate.SmoothedTotal(), 180000u);
}

TEST(TimeEstimate, ALongWaitBeforeTheFirstStepDoesNotOverflow) {
  TimeEstimate estimate;
  estimate.Start(0);
  const std::u16string text =
      estimate.GetTimeEstimateText(1, 10000, 4000000, kEstimated, kDurations);
  // 4000000 ms at 1 of 10000 would be 4e10, past 32 bits, so the total is clamped to 0xFFFFFFFF.
  EXPECT_EQ(estimate.SmoothedTotal(), 0xFFFFFFFFu);
  EXPECT_NE(text.find(u"Estimated time:"), std::u16string::npos);
}

}  // namespace
}  // namespace upload
