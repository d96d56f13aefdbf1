/*
 * Tests the combine transforms on tiny bitmaps with exact expected bytes.
 * CombineBitmapDataTransform draws a source scaled and placed onto a destination, while
 * CombineTransform blends with an opacity, selected channels and a combine mode. Filled builds
 * solid bitmaps, and DrawOverBackground draws at the source's own size with interpolation mode 2.
 * The later tests check the rounding of alpha blending, clipping and placement, and the exceptions
 * and messages for bad modes, sizes and pixel format pairs. The fixture keeps a LibraryScope alive
 * for each test.
 */
#include <gtest/gtest.h>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/CombineBitmapDataTransform.h"

namespace Pixova {
namespace {

// `pixel` must have as many bytes as one pixel of the format, because pixel x starts at x *
// pixel.size().
BitmapData Filled(std::uint32_t width, std::uint32_t height, PixelFormat format,
                  std::initializer_list<std::uint8_t> pixel) {
  BitmapData bitmap(width, height, format);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      std::copy(pixel.begin(), pixel.end(), row + x * pixel.size());
    }
  }
  return bitmap;
}

// Draws `source` the way thumbnails are laid over their background.
void DrawOverBackground(const BitmapData& source, BitmapData& background) {
  CombineBitmapDataTransform combine;
  combine.SetDestinationWidth(static_cast<std::int32_t>(source.GetWidth()));
  combine.SetDestinationHeight(static_cast<std::int32_t>(source.GetHeight()));
  // The destination size equals the source size, so the expected values below follow from blending
  // alone.
  combine.SetInterpolationMode(2);
  combine.ApplyTransform(&source, nullptr, background);
}

class CombineTest : public ::testing::Test {
 protected:
  LibraryScope library_;
};

TEST_F(CombineTest, AlphaBlendingRoundsDownByTheShift) {
  BitmapData rgb(3, 1, Format32bppRgb);
  // The fourth byte of each Format32bppRgb pixel varies (200, 0 and 0), yet every result below is
  // treated as opaque. This shows that the byte is not used as alpha.
  const std::uint8_t values[] = {0, 1, 128, 200, 254, 255, 17, 0, 99, 100, 101, 0};
  std::copy(std::begin(values), std::end(values), rgb.GetScanlineRef(0));
  BitmapData white = Filled(3, 1, Format32bppArgb, {255, 255, 255, 255});
  DrawOverBackground(rgb, white);
  for (int x = 0; x < 3; ++x) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(white.GetScanlineRef(0)[x * 4 + c], (values[x * 4 + c] * 255) >> 8);
    EXPECT_EQ(white.GetScanlineRef(0)[x * 4 + 3], 255);
  }

  // Alpha 0 over 255 gives 254; value 0 at alpha 128 over 255 gives 127.
  BitmapData argb(2, 1, Format32bppArgb);
  const std::uint8_t pixels[] = {9, 9, 9, 0, 0, 0, 0, 128};
  std::copy(std::begin(pixels), std::end(pixels), argb.GetScanlineRef(0));
  BitmapData background = Filled(2, 1, Format32bppArgb, {255, 255, 255, 255});
  DrawOverBackground(argb, background);
  EXPECT_EQ(background.GetScanlineRef(0)[0], 254);
  EXPECT_EQ(background.GetScanlineRef(0)[4], 127);
  // The opaque background keeps its alpha of 255.
  EXPECT_EQ(background.GetScanlineRef(0)[7], 255);
}

TEST_F(CombineTest, HalfOpacityAndChannelSelection) {
  BitmapData source = Filled(1, 1, Format24bppRgb, {200, 100, 0});
  BitmapData target = Filled(1, 1, Format24bppRgb, {0, 100, 200});
  CombineTransform combine;
  // With the weights 128 and 127, channel 0 is (200 * 128) >> 8 = 100 and channel 2 is (200 * 127)
  // >> 8 = 99.
  combine.SetAlpha(0.5);  // o = 128
  combine.Channels().SetIsChannelSelected(1, false);
  combine.ApplyTransform(&source, nullptr, target);
  const std::uint8_t* pixel = target.GetScanlineRef(0);
  EXPECT_EQ(pixel[0], (200 * 128 + 0 * 127) >> 8);
  EXPECT_EQ(pixel[1], 100);  // not selected
  EXPECT_EQ(pixel[2], (0 * 128 + 200 * 127) >> 8);
  // Channel index 5 is out of range, and an opacity of 1.5 is above 1. Both are rejected in the
  // setter.
  EXPECT_THROW(combine.Channels().SetIsChannelSelected(5, true), ArgumentOutOfRangeException);
  EXPECT_THROW(combine.SetAlpha(1.5), ArgumentOutOfRangeException);
}

TEST_F(CombineTest, ScalesClipsAndPlaces) {
  // A 2 x 2 source drawn as 4 x 4 at (-2, 1) on a 3 x 3 copy target: columns 2-3 and
  // rows 0-1 of the scaled picture land at (0, 1).
  BitmapData source(2, 2, Format24bppRgb);
  for (int i = 0; i < 4; ++i) {
    // The source pixels hold 10, 20, 30 and 40 in row order: i / 2 is the row and i % 2 the
    // column.
    std::uint8_t* pixel = source.GetScanlineRef(i / 2) + (i % 2) * 3;
    pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(10 * (i + 1));
  }
  BitmapData target = Filled(3, 3, Format24bppRgb, {1, 1, 1});
  CombineBitmapDataTransform combine;
  combine.SetCombineMode(CombineModeCopy);
  // In this mode, doubling turns each source pixel into a 2 x 2 block. Target column 0 is scaled
  // column 2, which is source column 1, and target row 1 is scaled row 0, so source pixel (1, 0)
  // gives 20. Target row 0 and column 2 fall outside the drawing and keep 1.
  combine.SetInterpolationMode(3);
  combine.SetDestinationWidth(4);
  combine.SetDestinationHeight(4);
  combine.SetX(-2);
  combine.SetY(1);
  combine.ApplyTransform(&source, nullptr, target);
  const int expected[3][3] = {{1, 1, 1}, {20, 20, 1}, {20, 20, 1}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(target.GetScanlineRef(y)[x * 3], expected[y][x]) << x << "," << y;
  }
  // Entirely outside: nothing drawn, no failure.
  combine.SetX(10);
  EXPECT_NO_THROW(combine.ApplyTransform(&source, nullptr, target));
  EXPECT_EQ(target.GetScanlineRef(0)[0], 1);
  combine.SetX(0);
  // A zero width is accepted by the setter but rejected when the transform is applied.
  combine.SetDestinationWidth(0);
  try {
    combine.ApplyTransform(&source, nullptr, target);
    ADD_FAILURE();
  } catch (const ArgumentOutOfRangeException& e) {
    EXPECT_NE(e.Message().find(u"All dimensions of the destination rectangle cannot be zero."),
              std::u16string::npos);
  }
}

TEST_F(CombineTest, ModesAndFormatRules) {
  CombineTransform combine;
  try {
    // Mode 22 is rejected as soon as it is set.
    combine.SetCombineMode(22);
    ADD_FAILURE();
  } catch (const ArgumentOutOfRangeException& e) {
    EXPECT_NE(e.Message().find(u"Unsupported combine mode has been specified."),
              std::u16string::npos);
  }
  ColorMap palette(256, Format24bppRgb);
  // Both indexed pictures share one palette. Mode 2 is refused for these formats, mode 1 is
  // refused between two indexed pictures, and mode 0 passes. The messages are matched as
  // substrings, spelled exactly as the library writes them.
  BitmapData a(2, 2, Format8bppIndexed, &palette), b(2, 2, Format8bppIndexed, &palette);
  const struct {
    std::int32_t mode;
    const char16_t* text;
  } cases[] = {{2, u"This combine mode is not supported for specified pixel formats"},
               {1, u"Between two indexed images only CombineModeCopy could be specifyed."}};
  for (const auto& c : cases) {
    combine.SetCombineMode(c.mode);
    try {
      combine.ApplyTransform(&a, nullptr, b);
      ADD_FAILURE();
    } catch (const ArgumentException& e) {
      EXPECT_NE(e.Message().find(c.text), std::u16string::npos) << c.mode;
    }
  }
  combine.SetCombineMode(0);
  EXPECT_NO_THROW(combine.ApplyTransform(&a, nullptr, b));
  // In mode 0: RGB onto grey, onto 48-bit and onto indexed pictures is refused, while grey onto
  // RGB passes. The same bitmap as both source and destination throws, and so does a destination
  // smaller than the source.
  BitmapData rgb(2, 2, Format24bppRgb), gray(2, 2, Format8bppGrayscale), wide(2, 2, Format48bppRgb);
  EXPECT_THROW(combine.ApplyTransform(&rgb, nullptr, gray), UnsupportedPixelFormatException);
  EXPECT_THROW(combine.ApplyTransform(&rgb, nullptr, wide), UnsupportedPixelFormatException);
  EXPECT_THROW(combine.ApplyTransform(&rgb, nullptr, a), UnsupportedPixelFormatException);
  EXPECT_NO_THROW(combine.ApplyTransform(&gray, nullptr, rgb));
  EXPECT_THROW(combine.ApplyTransform(&rgb, nullptr, rgb), UnexpectedException);
  BitmapData small(1, 1, Format24bppRgb);
  EXPECT_THROW(combine.ApplyTransform(&rgb, nullptr, small), ArgumentOutOfRangeException);

  // Multiply darkens: white leaves the destination, black clears it.
  BitmapData source = Filled(2, 1, Format24bppRgb, {255, 255, 255});
  // The second source pixel is black.
  source.GetScanlineRef(0)[3] = source.GetScanlineRef(0)[4] = source.GetScanlineRef(0)[5] = 0;
  BitmapData target = Filled(2, 1, Format24bppRgb, {80, 90, 100});
  combine.SetCombineMode(2);
  combine.ApplyTransform(&source, nullptr, target);
  // White leaves 80 exactly, whereas the shift-by-8 rounding of alpha blending would give 79.
  EXPECT_EQ(target.GetScanlineRef(0)[0], 80);
  EXPECT_EQ(target.GetScanlineRef(0)[2], 100);
  EXPECT_EQ(target.GetScanlineRef(0)[3], 0);
}

}  // namespace
}  // namespace Pixova
