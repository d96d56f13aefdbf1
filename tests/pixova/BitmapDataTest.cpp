/*
 * Exercises BitmapData and ColorMap through their public calls. It covers allocation with
 * 4-byte-aligned, zero-filled rows and refusal of empty, unknown or oversized bounds. It also
 * covers resolution unit conversion, deep copies, colour profiles kept as files on disk,
 * sub-rectangle views that share the source pixels, and nearest-colour lookup in a palette. Each
 * test runs while the fixture's LibraryScope is alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/ColorProfile.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

class BitmapDataTest : public ::testing::Test {
 protected:
  // Held for the whole test so library state exists while bitmaps, palettes and profile files are
  // made and removed.
  LibraryScope library_;
};

TEST_F(BitmapDataTest, EveryFormatGetsAlignedZeroFilledRows) {
  // Each format in kAllPixelFormats gets a 7 by 3 bitmap, and SCOPED_TRACE names the format in any
  // failure.
  for (PixelFormat format : kAllPixelFormats) {
    SCOPED_TRACE(std::string(PixelFormatName(format)));
    BitmapData bitmap(7, 3, format);
    // The stride is the row size rounded up to whole 4-byte units; for example, 7 pixels at 24
    // bits are 21 bytes, stored as 24.
    EXPECT_EQ(bitmap.GetStride(), CalculateStride(7, GetPixelFormatSize(format), 4));
    EXPECT_EQ(bitmap.GetStride() % 4, 0u);
    // Rows lie back to back, so row 1 starts exactly one stride past the first byte.
    EXPECT_EQ(bitmap.GetScanlineRef(1), bitmap.GetPixels() + bitmap.GetStride());
    const std::uint8_t* p = bitmap.GetPixels();
    // The whole buffer, padding included, must read as zero.
    EXPECT_TRUE(std::all_of(p, p + bitmap.GetStride() * 3, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(bitmap.GetHorizontalResolution(), 72.0);
  }
  BitmapData rgb(10, 10, Format24bppRgb);
  // 10 pixels of 3 bytes are 30 bytes, padded to 32.
  EXPECT_EQ(rgb.GetStride(), 32u);
}

TEST_F(BitmapDataTest, EmptySidesAndUnknownFormats) {
  // A zero side allocates nothing: the pixel and row pointers come back null and the stride is 0.
  BitmapData bitmap(0, 10, Format24bppRgb);
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
  EXPECT_EQ(bitmap.GetStride(), 0u);
  EXPECT_EQ(bitmap.GetScanlineRef(0), nullptr);
  // Pixel format 0 is refused, and the bitmap stays empty afterwards.
  EXPECT_THROW(bitmap.Create(1, 1, 0), ArgumentException);
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST_F(BitmapDataTest, OverLargeBitmapsOverflowBeforeAllocating) {
  BitmapData bitmap;
  try {
    // 2^20 by 2^20 pixels of 4 bytes is 2^42 bytes, and the test expects the size check inside
    // AllocatePixels to throw with this text.
    bitmap.Create(1u << 20, 1u << 20, Format32bppArgb);
    FAIL() << "no overflow";
  } catch (const OverflowException& e) {
    EXPECT_EQ(e.Message(), u"The bounds of bitmap data overflow maximum memory size.");
    EXPECT_EQ(e.Method(), u"Pixova::BitmapData::AllocatePixels");
  }
  // Even one row of 2^30 pixels at 8 bytes each, 2^33 bytes, must be refused, and after both
  // failures no pixels exist.
  EXPECT_THROW(bitmap.Create(1u << 30, 1, Format64bppArgb), OverflowException);
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
}

TEST_F(BitmapDataTest, RowsBeyondTheHeightAreRefused) {
  BitmapData bitmap(4, 4, Format8bppGrayscale);
  try {
    // Valid rows are 0 to 3, so row 4 equals the height and is refused, with a message naming
    // intScanline.
    bitmap.GetScanlineRef(4);
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"intScanline"), std::u16string::npos);
  }
}

TEST_F(BitmapDataTest, ResolutionsConvertBetweenUnits) {
  BitmapData bitmap(1, 1, Format24bppRgb);
  // A negative value is not taken: the default of 72 is still reported.
  bitmap.SetHorizontalResolution(-5);
  EXPECT_EQ(bitmap.GetHorizontalResolution(), 72.0);
  bitmap.SetHorizontalResolution(300);
  // Per-centimetre values are dots per inch divided by 2.54, so 300 dpi reads as about 118.11.
  EXPECT_DOUBLE_EQ(bitmap.GetHorizontalResolution(ResolutionUnitCentimeter), 300 / 2.54);
  bitmap.SetVerticalResolution(118, ResolutionUnitCentimeter);
  // The reverse direction: 118 per centimetre times 2.54 is 299.72 dpi.
  EXPECT_NEAR(bitmap.GetVerticalResolution(), 299.72, 1e-9);
}

TEST_F(BitmapDataTest, DeepCopyKeepsRowsPaletteResolutionAndProfile) {
  ColorMap palette(2, Format24bppRgb);
  palette.SetEntryArgb(1, 0xFF00FF00);
  // Nine pixels at one bit need two bytes per row; the second byte holds only the ninth pixel, in
  // its top bit, which 0x80 sets.
  BitmapData source(9, 2, Format1bppIndexed, &palette);
  source.GetScanlineRef(1)[0] = 0xAA;
  source.GetScanlineRef(1)[1] = 0x80;
  source.SetHorizontalResolution(150);
  const std::uint8_t profile[] = {1, 2, 3, 4};
  // The profile bytes go to a file whose path GetProfileName returns.
  source.SetProfile(profile, sizeof profile);

  BitmapData copy(source);
  EXPECT_EQ(copy.GetScanlineRef(1)[0], 0xAA);
  EXPECT_EQ(copy.GetScanlineRef(1)[1], 0x80);
  EXPECT_EQ(copy.GetHorizontalResolution(), 150.0);
  ASSERT_NE(copy.GetColorMap(), nullptr);
  EXPECT_TRUE(*copy.GetColorMap() == palette);
  ASSERT_FALSE(copy.GetProfileName().empty());
  // The copy gets its own profile file with the same bytes rather than sharing the source's path.
  EXPECT_NE(copy.GetProfileName(), source.GetProfileName());
  EXPECT_EQ(GetProfileData(copy.GetProfileName()), std::vector<std::uint8_t>({1, 2, 3, 4}));
  const std::string path = copy.GetProfileName();
  copy.Empty();
  // Empty deletes the copy's profile file from disk.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BitmapDataTest, ProfilesAreTemporaryFilesRemovedWithTheLibrary) {
  std::string path;
  {
    // The nested scope ends at the closing brace, so this bitmap and its profile live only inside
    // it.
    LibraryScope inner;
    BitmapData bitmap(1, 1, Format24bppRgb);
    const std::uint8_t profile[] = {9, 9};
    bitmap.SetProfile(profile, sizeof profile);
    path = bitmap.GetProfileName();
    // Temporary profile files carry ICM in their file name.
    EXPECT_NE(std::filesystem::path(path).filename().string().find("ICM"), std::string::npos);
    // Passing the bitmap's own profile path must not lose the data: the bytes 9, 9 are still there
    // afterwards.
    bitmap.SetProfileName(path.c_str());  // copying its own profile keeps a valid one
    EXPECT_EQ(GetProfileData(bitmap.GetProfileName()), std::vector<std::uint8_t>({9, 9}));
    path = bitmap.GetProfileName();
    // A null name clears the profile and deletes its file.
    bitmap.SetProfileName(nullptr);
    EXPECT_TRUE(bitmap.GetProfileName().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_THROW(BitmapData().SetProfile(nullptr, 1), ArgumentNullPointerException);
  // A default BitmapData has no pixels, and setting a profile name on it throws
  // NotInitializedException.
  EXPECT_THROW(BitmapData().SetProfileName("/nonexistent"), NotInitializedException);
  try {
    // An empty name is reported as a CmException carrying code -4099, while a missing file gives
    // FileOpenException.
    GetProfileData("");
    FAIL();
  } catch (const CmException& e) {
    EXPECT_EQ(e.Code(), -4099);
  }
  EXPECT_THROW(GetProfileData("/nonexistent/profile.icc"), FileOpenException);
}

TEST_F(BitmapDataTest, AttachPartiallyIsAViewThatOwnsNothing) {
  BitmapData source(16, 4, Format8bppGrayscale);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x)
      source.GetScanlineRef(y)[x] = static_cast<std::uint8_t>(y * 16 + x);
  }
  {
    BitmapData view;
    // The corners (10,3) and (2,1) are sorted, giving x 2 to 10 and y 1 to 3 with the far edges
    // excluded. That makes 8 by 2 pixels, starting at source value 1*16+2 = 18.
    view.AttachPartially(source, 10, 3, 2, 1);  // corners in any order
    EXPECT_TRUE(view.IsAttached());
    EXPECT_EQ(view.GetWidth(), 8u);
    EXPECT_EQ(view.GetHeight(), 2u);
    EXPECT_EQ(view.GetStride(), source.GetStride());
    EXPECT_EQ(view.GetScanlineRef(0)[0], 1 * 16 + 2);
    // View row 1, column 0 is source row 2, column 2, which is read back after the block.
    view.GetScanlineRef(1)[0] = 0xFF;
    BitmapData clipped;
    // The far corner is clipped to the source: width 16-12 = 4 and height 4-2 = 2.
    clipped.AttachPartially(source, 12, 2, 100, 100);
    EXPECT_EQ(clipped.GetWidth(), 4u);
    EXPECT_EQ(clipped.GetHeight(), 2u);
  }
  EXPECT_EQ(source.GetScanlineRef(2)[2], 0xFF);  // the view wrote into the source, which lives on

  BitmapData bits(32, 2, Format1bppIndexed);
  BitmapData view;
  // At one bit per pixel a view must start on a byte boundary, and x = 3 does not.
  EXPECT_THROW(view.AttachPartially(bits, 3, 0, 11, 1), ArgumentException);
  view.AttachPartially(bits, 8, 0, 16, 1);
  // x = 8 is exactly byte 1 of the row, so the view points one byte into the source.
  EXPECT_EQ(view.GetPixels(), bits.GetPixels() + 1);
  EXPECT_THROW(view.AttachPartially(BitmapData(), 0, 0, 1, 1), ArgumentException);
  // Negative coordinates are out of range rather than clipped.
  EXPECT_THROW(view.AttachPartially(bits, -8, 0, 8, 1), ArgumentOutOfRangeException);
}

TEST_F(BitmapDataTest, ColorMapEntriesAlphaAndEquality) {
  ColorMap map(3, Format24bppRgb);
  // A 24-bit palette forces the alpha byte to 0xFF, so the 0x12 is lost.
  map.SetEntryArgb(0, 0x12345678);
  EXPECT_EQ(map.GetEntryArgb(0), 0xFF345678u);
  // RgbTriple holds the low byte first: blue, then green, then red.
  EXPECT_EQ(map.GetEntryRgb(0), (RgbTriple{0x78, 0x56, 0x34}));
  // A non-opaque alpha widens the palette's entry format to 32bpp ARGB, while the other entries
  // stay opaque.
  map.SetAlpha(1, 7);
  EXPECT_EQ(map.GetEntryFormat(), Format32bppArgb);
  EXPECT_EQ(map.GetAlpha(0), 255);
  EXPECT_EQ(map.GetAlpha(1), 7);
  EXPECT_EQ(map.GetEntryArgb(0), 0xFF345678u);
  // Index 3 equals the entry count and is refused.
  EXPECT_THROW(map.GetEntryArgb(3), ArgumentOutOfRangeException);
  EXPECT_THROW(ColorMap().GetEntryArgb(0), NotInitializedException);
  EXPECT_THROW(ColorMap(2, Format8bppIndexed), UnsupportedPixelFormatException);
  ColorMap copy = map;
  EXPECT_TRUE(copy == map);
  copy.SetEntryRgb(2, {1, 2, 3});
  EXPECT_FALSE(copy == map);
  // Copying mapper settings from a freshly made palette is refused.
  EXPECT_THROW(copy.CopyColorMapperSettings(ColorMap(2, Format24bppRgb)), ArgumentException);
}

TEST_F(BitmapDataTest, NearestEntryMatchesAFullSearch) {
  ColorMap map(61, Format24bppRgb);
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run checks the same colours.
  const auto next = [&] { return seed = seed * 1103515245 + 12345; };
  for (std::uint32_t i = 0; i < 61; ++i) map.SetEntryArgb(i, next() >> 8);
  // Squared distance weighted 30, 59 and 11 for red, green and blue, used as the reference for
  // FindNearestEntryIndex.
  const auto distance = [&](std::uint32_t i, int r, int g, int b) {
    const std::uint32_t e = map.GetEntryArgb(i);
    const int dr = int((e >> 16) & 255) - r, dg = int((e >> 8) & 255) - g, db = int(e & 255) - b;
    return 30 * dr * dr + 59 * dg * dg + 11 * db * db;
  };
  for (int n = 0; n < 3000; ++n) {
    const std::uint32_t c = next() >> 8;
    const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    int best = INT32_MAX;
    for (std::uint32_t i = 0; i < 61; ++i) best = std::min(best, distance(i, r, g, b));
    const std::uint32_t found =
        map.FindNearestEntryIndex(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    // Comparing distances rather than indices lets ties between equally close entries pass.
    ASSERT_EQ(distance(found, r, g, b), best) << r << "," << g << "," << b;
  }
  // A changed entry is found at once.
  map.SetEntryArgb(5, 0x00FEFEFE);
  // Entry 5 now lies 1 below white in each channel, a distance of 30+59+11 = 100, and the search
  // must see this new value instead of an earlier result.
  EXPECT_EQ(map.FindNearestEntryIndex(255, 255, 255), 5u);
}

}  // namespace
}  // namespace Pixova
