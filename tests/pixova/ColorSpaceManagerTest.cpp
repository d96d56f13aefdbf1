/*
 * Checks ColorSpaceManager conversions between pixel formats. It covers single-pixel values for
 * many pairs, the full matrix of non-indexed pairs, alpha blending over a background, palettes for
 * indexed sources, and palette building and dithering for indexed destinations. It also covers the
 * per-scanline path, where InitializePerScanlineHandling must precede TransformScanline, along
 * with the working-format helpers and which resolution and profile data a result carries. The
 * fixture keeps one manager per test, so settings changed mid-test, such as dithering or palette
 * type, apply to every later conversion in that test.
 */
#include <gtest/gtest.h>

#include <set>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/colorconversion/Dithering.h"
#include "pixova/colorconversion/IndexedOrderedDithering.h"
#include "pixova/colorconversion/WorkingFormats.h"

namespace Pixova {
namespace {

class ColorSpaceManagerTest : public ::testing::Test {
 protected:
  // Converts one pixel given as bytes of `from` into `to` through a whole-bitmap conversion.
  std::vector<std::uint8_t> Pixel(PixelFormat from, std::vector<std::uint8_t> value, PixelFormat to,
                                  const ColorMap* palette = nullptr) {
    // A 1 by 1 bitmap, so the given bytes fill its only pixel; an indexed format takes the palette
    // with it.
    BitmapData source(1, 1, from, palette);
    std::copy(value.begin(), value.end(), source.GetPixels());
    const auto result = manager_.TransformBitmapData(source, to);
    const std::uint8_t* p = result->GetPixels();
    // Whole bytes per pixel, rounded up, so 24 bits give 3 bytes and a 1-bit result still gives 1.
    return {p, p + (GetPixelFormatSize(to) + 7) / 8};
  }

  LibraryScope library_;
  ColorSpaceManager manager_;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(ColorSpaceManagerTest, SinglePixelConversions) {
  struct Case {
    const char* name;
    PixelFormat from;
    Bytes value;
    PixelFormat to;
    Bytes expected;
  };
  // Bytes follow memory order: 24-bit pixels are blue, green, red, and ARGB puts alpha fourth. In
  // the CMYK cases black ink is the first byte and cyan the last, so no ink gives white and cyan
  // alone leaves blue and green at 255. The 16-bit inputs are little-endian words whose fields
  // widen to 248, not 255: 0x7C00 is red only, and 0x001F with the top bit clear is blue at alpha
  // 0. Red 255 to gray gives 76, about 0.299 of 255.
  const Case cases[] = {
      {"24 to ARGB gets opaque alpha", Format24bppRgb, {1, 2, 3}, Format32bppArgb, {1, 2, 3, 255}},
      {"ARGB to 24 drops alpha", Format32bppArgb, {10, 20, 30, 0}, Format24bppRgb, {10, 20, 30}},
      {"CMYK no ink is white", Format32bppCmyk, {0, 0, 0, 0}, Format24bppRgb, {255, 255, 255}},
      {"CMYK full black", Format32bppCmyk, {255, 0, 0, 0}, Format24bppRgb, {0, 0, 0}},
      {"CMYK cyan", Format32bppCmyk, {0, 0, 0, 255}, Format24bppRgb, {255, 255, 0}},
      {"gray to RGB", Format8bppGrayscale, {128}, Format24bppRgb, {128, 128, 128}},
      {"48 to 24 takes high bytes",
       Format48bppRgb,
       {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A},
       Format24bppRgb,
       {0x12, 0x56, 0x9A}},
      {"565 white", Format16bppRgb565, {0xFF, 0xFF}, Format24bppRgb, {248, 248, 248}},
      {"555 red", Format16bppRgb555, {0x00, 0x7C}, Format24bppRgb, {0, 0, 248}},
      {"1555 without the top bit is transparent",
       Format16bppArgb1555,
       {0x1F, 0x00},
       Format32bppArgb,
       {248, 0, 0, 0}},
      {"RGB to gray by luma", Format24bppRgb, {0, 0, 255}, Format8bppGrayscale, {76}},
      {"RGB to CMYK", Format24bppRgb, {0, 255, 255}, Format32bppCmyk, {0, 255, 0, 0}},
      {"24 to 64 widens by 256",
       Format24bppRgb,
       {255, 1, 0},
       Format64bppArgb,
       {0, 255, 0, 1, 0, 0, 0, 255}},  // 255 becomes 65,280
      {"gray to CMYK is black ink", Format8bppGrayscale, {55}, Format32bppCmyk, {200, 0, 0, 0}},
      {"ARGB to 32bpp RGB", Format32bppArgb, {9, 8, 7, 6}, Format32bppRgb, {9, 8, 7, 0}},
      {"16-bit gray to 8", Format16bppGrayscale, {0xFF, 0x80}, Format8bppGrayscale, {0x80}},
      {"premultiplied", Format32bppArgb, {200, 100, 50, 128}, Format32bppPArgb, {100, 50, 25, 128}},
      {"unpremultiplied",
       Format32bppPArgb,
       {100, 50, 25, 128},
       Format32bppArgb,
       {199, 99, 49, 128}},
      {"80bpp CMYKA to 24",
       Format80bppCmyka,
       {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
       Format24bppRgb,
       {255, 255, 255}},
  };
  // The expected values show truncation. Premultiplying 200, 100, 50 by 128/255 gives 100, 50, 25,
  // and dividing back gives 199, 99, 49 rather than the originals. Widening 8 to 16 bits
  // multiplies by 256, so 255 becomes 65,280, stored little-endian as 0, 255. 16-bit gray keeps
  // only its high byte, 0x80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pixel(c.from, c.value, c.to), c.expected);
  }
}

TEST_F(ColorSpaceManagerTest, EveryPairOfNonIndexedFormatsConvertsOrFailsClearly) {
  // These destinations, and Format64bppPArgb as a source, are expected to throw
  // UnsupportedPixelFormatException; every other non-indexed pair must convert.
  const std::set<PixelFormat> unreachable = {Format16bppRgb555, Format16bppRgb565,
                                             Format16bppArgb1555, Format64bppPArgb};
  for (PixelFormat from : kAllPixelFormats) {
    if (IsIndexedPixelFormat(from)) continue;
    for (PixelFormat to : kAllPixelFormats) {
      if (IsIndexedPixelFormat(to)) continue;
      SCOPED_TRACE(std::string(PixelFormatName(from)) + " -> " + std::string(PixelFormatName(to)));
      // Fresh pixels are zero, so only the result's format and width are checked, not its values.
      BitmapData source(3, 2, from);
      const bool expectFailure = unreachable.count(to) > 0 || from == Format64bppPArgb;
      if (expectFailure) {
        EXPECT_THROW(manager_.TransformBitmapData(source, to), UnsupportedPixelFormatException);
      } else {
        const auto result = manager_.TransformBitmapData(source, to);
        EXPECT_EQ(result->GetPixelFormat(), to);
        EXPECT_EQ(result->GetWidth(), 3u);
      }
    }
  }
}

TEST_F(ColorSpaceManagerTest, AlphaBlendingOverTheBackground) {
  // Blending applies only when the destination drops alpha; the background here is opaque white.
  manager_.SetAlphaBlending(true);
  manager_.SetBackgroundColor(0xFFFFFFFF);
  EXPECT_EQ(Pixel(Format32bppArgb, {0, 0, 0, 0}, Format24bppRgb), (Bytes{255, 255, 255}));
  EXPECT_EQ(Pixel(Format32bppArgb, {0, 0, 0, 255}, Format24bppRgb), (Bytes{0, 0, 0}));
  // Alpha 128 leaves 127/255 of the white background: 0 + 127 = 127, 100*128/255 + 127 = 177 and
  // 200*128/255 + 127 = 227, truncated.
  EXPECT_EQ(Pixel(Format32bppArgb, {0, 100, 200, 128}, Format24bppRgb), (Bytes{127, 177, 227}));
  // With a destination that keeps alpha nothing is blended.
  EXPECT_EQ(Pixel(Format32bppArgb, {0, 0, 0, 0}, Format32bppArgb), (Bytes{0, 0, 0, 0}));
  manager_.SetAlphaBlending(false);
  // Without blending, transparent black becomes plain black.
  EXPECT_EQ(Pixel(Format32bppArgb, {0, 0, 0, 0}, Format24bppRgb), (Bytes{0, 0, 0}));
  // Sources without alpha get this fraction of 255, truncated, so 0.5 gives 127.
  manager_.SetDefaultAlpha(0.5);
  EXPECT_EQ(Pixel(Format24bppRgb, {1, 2, 3}, Format32bppArgb), (Bytes{1, 2, 3, 127}));
}

TEST_F(ColorSpaceManagerTest, IndexedSourcesNeedTheirPalette) {
  ColorMap palette(4, Format24bppRgb);
  palette.SetEntryArgb(0, 0xFF000000);
  palette.SetEntryArgb(1, 0xFFFF0000);
  palette.SetEntryArgb(2, 0xFF00FF00);
  palette.SetEntryArgb(3, 0xFF0000FF);
  BitmapData indexed(4, 1, Format4bppIndexed, &palette);
  // Four bits per pixel with the first pixel in the high nibble, so 0x12 holds indices 1 and 2.
  indexed.GetPixels()[0] = 0x12;  // pixels 1, 2
  indexed.GetPixels()[1] = 0x30;  // pixels 3, 0
  // Index 1 is red, 2 green, 3 blue and 0 black, each written blue, green, red, as the 12 expected
  // bytes show.
  const auto rgb = manager_.TransformBitmapData(indexed, Format24bppRgb);
  EXPECT_EQ(Bytes(rgb->GetPixels(), rgb->GetPixels() + 12),
            (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}));

  BitmapData noPalette(2, 1, Format8bppIndexed);
  // An indexed bitmap made without a palette cannot be converted at all.
  EXPECT_THROW(manager_.TransformBitmapData(noPalette, Format24bppRgb), PaletteException);
  indexed.GetPixels()[0] = 0x19;  // index 9 is not in the palette
  // Index 9 lies past the four entries and is refused; an empty source is refused as well.
  EXPECT_THROW(manager_.TransformBitmapData(indexed, Format24bppRgb), ArgumentException);
  EXPECT_THROW(manager_.TransformBitmapData(BitmapData(), Format24bppRgb), ArgumentException);
}

TEST_F(ColorSpaceManagerTest, IndexedDestinationsGetPalettes) {
  // Blue rises 4 per column and green 32 per row while red stays 200, giving many distinct
  // colours.
  BitmapData gradient(64, 8, Format24bppRgb);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      std::uint8_t* p = gradient.GetScanlineRef(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 32);
      p[2] = 200;
    }
  }
  // Optimal: an octree palette no larger than the depth allows, close to the picture.
  manager_.SetDitheringType(0);
  // A 4-bit destination can hold at most 16 entries, and the built palette may use fewer.
  const auto optimal = manager_.TransformBitmapData(gradient, Format4bppIndexed);
  ASSERT_NE(optimal->GetColorMap(), nullptr);
  EXPECT_LE(optimal->GetColorMap()->GetEntriesCount(), 16u);
  const auto back = manager_.TransformBitmapData(*optimal, Format24bppRgb);
  int worst = 0;
  for (std::uint32_t i = 0; i < 64 * 3; ++i) {
    worst = std::max(worst, std::abs(back->GetScanlineRef(3)[i] - gradient.GetScanlineRef(3)[i]));
  }
  // Round-tripping row 3 back to 24 bits must stay within 40 per byte of the original.
  EXPECT_LE(worst, 40);

  // One bit is black and white; predefined palettes are used as they are.
  const auto bw = manager_.TransformBitmapData(gradient, Format1bppIndexed);
  EXPECT_EQ(bw->GetColorMap()->GetEntriesCount(), 2u);
  // The web-safe palette does not depend on the picture: 216 entries, the first being opaque
  // white.
  manager_.SetPaletteType(ColorMapTypeWebSafe);
  const auto web = manager_.TransformBitmapData(gradient, Format8bppIndexed);
  EXPECT_EQ(web->GetColorMap()->GetEntriesCount(), 216u);
  EXPECT_EQ(web->GetColorMap()->GetEntryArgb(0), 0xFFFFFFFFu);
  // Limited to four entries, the four the picture uses most remain.
  manager_.SetMaxPaletteEntries(4);
  const auto few = manager_.TransformBitmapData(gradient, Format8bppIndexed);
  EXPECT_EQ(few->GetColorMap()->GetEntriesCount(), 4u);
  manager_.SetMaxPaletteEntries(0);
  manager_.SetPaletteType(ColorMapTypeCustom);
  // With the limit reset to 0, the custom palette type, with no custom palette supplied, makes the
  // conversion throw.
  EXPECT_THROW(manager_.TransformBitmapData(gradient, Format8bppIndexed), PaletteException);
  // Format16bppRgb565 is also refused as a destination in the format matrix.
  EXPECT_THROW(manager_.TransformBitmapData(gradient, Format16bppRgb565),
               UnsupportedPixelFormatException);
}

TEST_F(ColorSpaceManagerTest, EveryDitheringKeepsTheAverageTone) {
  // A mid-gray field dithered to black and white comes out about half white.
  BitmapData gray(64, 64, Format8bppGrayscale);
  // Filling every byte, padding included, with 128 gives a gray just above half.
  std::fill(gray.GetPixels(), gray.GetPixels() + gray.GetStride() * 64, 128);
  for (int type = 1; type <= 15; ++type) {
    SCOPED_TRACE(type);
    manager_.SetDitheringType(type);
    const auto bw = manager_.TransformBitmapData(gray, Format1bppIndexed);
    const ColorMap& palette = *bw->GetColorMap();
    int white = 0;
    for (std::uint32_t y = 0; y < 64; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        // Pixels are packed eight per byte, most significant bit first.
        const int index = (bw->GetScanlineRef(y)[x / 8] >> (7 - x % 8)) & 1;
        // No palette order is assumed: a pixel counts as white when its entry is opaque white.
        white += palette.GetEntryArgb(static_cast<std::uint32_t>(index)) == 0xFFFFFFFFu;
      }
    }
    // 4096 pixels in all, so the white share must lie between 0.38 and 0.62.
    EXPECT_NEAR(white / 4096.0, 0.5, 0.12);
  }
  // Dithering type 16 is refused with ArgumentException.
  EXPECT_THROW(Dithering::CreateDithering(Format32bppArgb, Format8bppIndexed, 16),
               ArgumentException);
  // Type 1 cannot take 24-bit RGB to 8-bit indexed.
  EXPECT_THROW(Dithering::CreateDithering(Format24bppRgb, Format8bppIndexed, 1),
               UnsupportedPixelFormatException);
  const std::vector<int> bayer = OrderedDithering::GenerateBayerMatrix(2);
  // The 2 by 2 Bayer matrix, listed row by row.
  EXPECT_EQ(bayer, (std::vector<int>{0, 2, 3, 1}));
  std::vector<int> spiral = OrderedDithering::GenerateSpiralMartixRecurs(4);
  std::sort(spiral.begin(), spiral.end());
  // The 4 by 4 spiral must use each value from 0 to 15 exactly once.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(spiral[static_cast<std::size_t>(i)], i);
}

TEST_F(ColorSpaceManagerTest, ScanlinesAndWorkingFormats) {
  // The scanline path is set up once, with both formats and the pixel count of a row, before any
  // TransformScanline call.
  manager_.InitializePerScanlineHandling(Format24bppRgb, Format8bppGrayscale, 2, nullptr);
  const std::uint8_t in[6] = {255, 255, 255, 0, 0, 0};
  std::uint8_t out[2] = {1, 1};
  // Two RGB pixels, white then black, become gray 255 and 0, replacing the 1s.
  manager_.TransformScanline(in, out, 2);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_THROW(manager_.TransformScanline(nullptr, out, 2), ArgumentNullPointerException);
  // An 8-bit indexed source with a null last argument is refused, as is a row width of 0.
  EXPECT_THROW(
      manager_.InitializePerScanlineHandling(Format8bppIndexed, Format24bppRgb, 2, nullptr),
      ArgumentException);
  EXPECT_THROW(manager_.InitializePerScanlineHandling(Format24bppRgb, Format24bppRgb, 0, nullptr),
               ArgumentException);
  // Interaction formats widen indexed data to ARGB and give gray and CMYK an alpha channel; the
  // extended format of 40bpp CMYKA is its 80bpp form.
  EXPECT_EQ(GetInteractionPixelFormat(Format8bppIndexed), Format32bppArgb);
  EXPECT_EQ(GetInteractionPixelFormat(Format16bppGrayscale), Format32bppAGrayscale);
  EXPECT_EQ(GetInteractionPixelFormat(Format64bppCmyk), Format80bppCmyka);
  EXPECT_EQ(GetExtendedPixelFormat(Format40bppCmyka), Format80bppCmyka);
  // 24-bit RGB has no simple format and throws.
  EXPECT_THROW(GetSimplePixelFormat(Format24bppRgb), UnsupportedPixelFormatException);
}

TEST_F(ColorSpaceManagerTest, ResolutionAndProfilesFollowTheSettings) {
  BitmapData source(2, 2, Format24bppRgb);
  source.SetHorizontalResolution(300);
  const std::uint8_t bytes[] = {1, 2, 3};
  source.SetProfile(bytes, sizeof bytes);
  // Resolution carries over to the result, but with no RGB profile set on the manager the result
  // has no profile.
  const auto plain = manager_.TransformBitmapData(source, Format32bppArgb);
  EXPECT_EQ(plain->GetHorizontalResolution(), 300.0);
  EXPECT_TRUE(plain->GetProfileName().empty());
  manager_.SetRgbProfile(source.GetProfileName());
  // Once the manager takes the source's profile as its RGB profile, the result carries a profile
  // too.
  const auto managed = manager_.TransformBitmapData(source, Format32bppArgb);
  EXPECT_FALSE(managed->GetProfileName().empty());
  // Converting a bitmap into itself works.
  manager_.TransformBitmapData(source, Format8bppGrayscale, source);
  EXPECT_EQ(source.GetPixelFormat(), Format8bppGrayscale);
}

}  // namespace
}  // namespace Pixova
