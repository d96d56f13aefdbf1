/*
 * Checks the pixel format helpers against a table with one row per format: bit size, channel
 * count, color space, and the indexed, alpha and extended flags. It also checks how unknown codes
 * are named or refused. Further tests cover row stride rounding up to the 32-bit limit and the
 * size of each resolution unit in inches.
 */
#include <gtest/gtest.h>

#include "pixova/Common/Library.h"
#include "pixova/Common/PixelFormat.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

class PixelFormatTest : public ::testing::Test {
 protected:
  LibraryScope library_;
};

TEST_F(PixelFormatTest, EveryFormatHasItsBitsChannelsSpaceAndFlags) {
  struct Case {
    PixelFormat format;
    std::uint32_t bits, channels;
    PixelFormat space;
    bool indexed, alpha, extended;
  };
  const Case cases[] = {
      {Format1bppIndexed, 1, 1, ColorSpaceRgb, true, false, false},
      {Format4bppIndexed, 4, 1, ColorSpaceRgb, true, false, false},
      {Format8bppIndexed, 8, 1, ColorSpaceRgb, true, false, false},
      {Format16bppRgb555, 16, 3, ColorSpaceRgb, false, false, false},
      {Format16bppRgb565, 16, 3, ColorSpaceRgb, false, false, false},
      {Format16bppArgb1555, 16, 4, ColorSpaceRgb, false, true, false},
      {Format24bppRgb, 24, 3, ColorSpaceRgb, false, false, false},
      {Format32bppRgb, 32, 3, ColorSpaceRgb, false, false, false},
      {Format32bppArgb, 32, 4, ColorSpaceRgb, false, true, false},
      {Format32bppPArgb, 32, 4, ColorSpaceRgb, false, true, false},
      {Format48bppRgb, 48, 3, ColorSpaceRgb, false, false, true},
      {Format64bppArgb, 64, 4, ColorSpaceRgb, false, true, true},
      {Format64bppPArgb, 64, 4, ColorSpaceRgb, false, true, true},
      {Format16bppGrayscale, 16, 1, ColorSpaceGrayscale, false, false, true},
      {Format8bppGrayscale, 8, 1, ColorSpaceGrayscale, false, false, false},
      {Format16bppAGrayscale, 16, 2, ColorSpaceGrayscale, false, true, false},
      {Format32bppAGrayscale, 32, 2, ColorSpaceGrayscale, false, true, true},
      {Format32bppCmyk, 32, 4, ColorSpaceCmyk, false, false, false},
      {Format64bppCmyk, 64, 4, ColorSpaceCmyk, false, false, true},
      {Format40bppCmyka, 40, 5, ColorSpaceCmyk, false, true, false},
      {Format80bppCmyka, 80, 5, ColorSpaceCmyk, false, true, true},
  };
  // The size check fails this test when a format is added to kAllPixelFormats without a matching
  // row here.
  ASSERT_EQ(std::size(cases), std::size(kAllPixelFormats));
  for (const Case& c : cases) {
    // Failures in the loop are labelled with the format's name.
    SCOPED_TRACE(std::string(PixelFormatName(c.format)));
    EXPECT_EQ(GetPixelFormatSize(c.format), c.bits);
    EXPECT_EQ(PixelFormatChannelsCount(c.format), c.channels);
    EXPECT_EQ(PixelFormatColorSpace(c.format), c.space);
    EXPECT_EQ(IsIndexedPixelFormat(c.format), c.indexed);
    EXPECT_EQ(IsAlphaPixelFormat(c.format), c.alpha);
    EXPECT_EQ(IsExtendedPixelFormat(c.format), c.extended);
    EXPECT_TRUE(IsKnownPixelFormat(c.format));
  }
  // A code of 0 gets color space 0, while the unknown codes in the next test throw. Any unknown
  // code is named "FormatUndefined".
  EXPECT_EQ(PixelFormatColorSpace(0), 0u);
  EXPECT_EQ(PixelFormatName(Format24bppRgb), "Format24bppRgb");
  EXPECT_EQ(PixelFormatName(0x12345678), "FormatUndefined");
}

TEST_F(PixelFormatTest, UnknownCodesAreRefused) {
  EXPECT_THROW(PixelFormatChannelsCount(0x01000000), UnsupportedPixelFormatException);
  EXPECT_THROW(PixelFormatColorSpace(0x00001234), UnsupportedPixelFormatException);
}

TEST_F(PixelFormatTest, StrideRoundsUpToTheAlignment) {
  struct Case {
    std::uint32_t width, bits, alignment, stride;
  };
  // Each row is width in pixels, bits per pixel, alignment in bytes, then the expected stride.
  // Bits are rounded up to whole bytes, then up to the alignment. 9 x 4 = 36 bits is 5 bytes,
  // rounded to 6 for alignment 2. A single bit is 1 byte, rounded to 4. A zero width or zero bits
  // gives 0.
  const Case cases[] = {
      {1, 1, 4, 4},
      {3, 24, 4, 12},
      {5, 24, 1, 15},
      {0, 24, 4, 0},
      {77, 0, 4, 0},
      {9, 1, 1, 2},
      {9, 4, 2, 6},
      {10, 80, 4, 100},
      {1u << 29, 8, 4, 1u << 29},  // 2^32 bits, no 32-bit wrap-around
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.bits << "/" << c.alignment);
    EXPECT_EQ(CalculateStride(c.width, c.bits, c.alignment), c.stride);
  }
  // 2^35 - 8 bits is the largest row: 2^32 - 1 bytes.
  EXPECT_EQ(CalculateStride((1u << 29) - 1, 64, 1), 0xFFFFFFF8u);
  // 0xFFFFFFFF pixels of 8 bits is exactly 2^32 - 1 bytes, the largest stride that fits.
  EXPECT_EQ(CalculateStride(0xFFFFFFFFu, 8, 1), 0xFFFFFFFFu);
  // 2^29 pixels of 64 bits is 2^32 bytes, one more than fits in 32 bits, so this throws instead of
  // wrapping.
  EXPECT_THROW(CalculateStride(1u << 29, 64, 4), OverflowException);
  // 10 pixels of 24 bits is 30 bytes, rounded to 32 for alignment 4.
  EXPECT_EQ(CalculateStrideForFormat(10, Format24bppRgb, 4), 32u);
}

TEST_F(PixelFormatTest, ResolutionUnitsAreSizesInInches) {
  // Each value is the unit's length in inches: a centimeter is 1/2.54 inch, a display unit 1/96
  // and a twip 1/1440.
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(ResolutionUnitInch), 1.0);
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(ResolutionUnitCentimeter), 1 / 2.54);
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(ResolutionUnitMeter), 100 / 2.54);
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(ResolutionUnitDisplay), 1 / 96.0);
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(ResolutionUnitTwip), 1 / 1440.0);
  // An unknown unit code counts as one inch.
  EXPECT_DOUBLE_EQ(ResolutionUnitSize(42), 1.0);
}

}  // namespace
}  // namespace Pixova
