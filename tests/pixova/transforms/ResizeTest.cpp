/*
 * Tests ResizeTransform with small grey pictures and hand-worked values: its simple modes, crop
 * rectangle and filter function, flat pictures across every mode and format, and argument checks.
 * It also tests two thumbnailers that are fed row by row, AnisotropicThumbnailer and
 * SimpleThumbnailer. Gray and Values turn value lists into 8-bit grey bitmaps and back in
 * row-major order, and Resize configures a fresh transform for each call. Argb makes a fixed 32bpp
 * byte pattern, and Feed passes rows in increasing order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/AnisotropicThumbnailer.h"
#include "pixova/transforms/ResizeTransform.h"
#include "pixova/transforms/SimpleThumbnailer.h"

namespace Pixova {
namespace {

// `values` must hold width * height entries, read row by row.
BitmapData Gray(std::uint32_t width, std::uint32_t height, std::initializer_list<int> values) {
  BitmapData bitmap(width, height, Format8bppGrayscale);
  auto value = values.begin();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x)
      bitmap.GetScanlineRef(y)[x] = static_cast<std::uint8_t>(*value++);
  }
  return bitmap;
}

std::vector<int> Values(const BitmapData& bitmap) {
  std::vector<int> values;
  for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < bitmap.GetWidth(); ++x)
      values.push_back(bitmap.GetScanlineRef(y)[x]);
  }
  return values;
}

std::unique_ptr<BitmapData> Resize(const BitmapData& source, std::uint32_t width,
                                   std::uint32_t height, std::int32_t mode,
                                   std::optional<Rect> crop = std::nullopt) {
  ResizeTransform resize;
  resize.SetWidth(width);
  resize.SetHeight(height);
  resize.SetInterpolationMode(mode);
  resize.SetCropRectangle(crop);
  return resize.ApplyTransform(&source, nullptr);
}

class ResizeTest : public ::testing::Test {
 protected:
  LibraryScope library_;
};

TEST_F(ResizeTest, StepArithmeticOfTheSimpleModes) {
  const BitmapData ramp = Gray(4, 1, {10, 20, 30, 40});
  // Mode 3 halving 4 columns to 2 takes columns 0 and 2, which gives {10, 30}.
  EXPECT_EQ(Values(*Resize(ramp, 2, 1, 3)), (std::vector<int>{10, 30}));
  const BitmapData pair = Gray(2, 1, {0, 100});
  // Enlarging 2 to 4, mode 4 fills in 50 between the two values and repeats 100 at the end, while
  // mode 3 repeats each pixel.
  EXPECT_EQ(Values(*Resize(pair, 4, 1, 4)), (std::vector<int>{0, 50, 100, 100}));
  EXPECT_EQ(Values(*Resize(pair, 4, 1, 3)), (std::vector<int>{0, 0, 100, 100}));
  const BitmapData block = Gray(4, 4, {0, 4, 8, 9, 1, 3, 7, 7, 2, 2, 2, 2, 6, 6, 0, 1});
  // 2 x 2 sub-samples per pixel, averaged with truncation.
  EXPECT_EQ(Values(*Resize(block, 2, 2, 6)), (std::vector<int>{2, 7, 4, 1}));
  // A crop of the scaled picture is that part of the whole scaled picture.
  const auto whole = Values(*Resize(block, 8, 8, 3));
  // The checks read Rect as left, top, right and bottom, all inclusive: {2, 3, 5, 4} takes columns
  // 2 to 5 of rows 3 and 4, which is 8 values.
  const auto part = Values(*Resize(block, 8, 8, 3, Rect{2, 3, 5, 4}));
  ASSERT_EQ(part.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(part[i], whole[(3 + i / 4) * 8 + 2 + i % 4]);
}

TEST_F(ResizeTest, TriangleFilterAlignsCorners) {
  const BitmapData square = Gray(2, 2, {0, 100, 200, 50});
  // Output pixel 1 lies on source centre 0.5: the mean of its neighbours, truncated.
  EXPECT_EQ(Values(*Resize(square, 3, 3, 10)),
            (std::vector<int>{0, 50, 100, 100, 87, 75, 200, 125, 50}));
  // Filter(mode, distance) gives the weight at a distance: mode 13 is 1 at 0 and 0 at 1, and mode
  // 9 is 1 at 0.5 but 0 at -0.5.
  EXPECT_FLOAT_EQ(ResizeTransform::Filter(13, 0.0f), 1.0f);
  EXPECT_NEAR(ResizeTransform::Filter(13, 1.0f), 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(ResizeTransform::Filter(9, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(ResizeTransform::Filter(9, -0.5f), 0.0f);
  EXPECT_FLOAT_EQ(ResizeTransform::Filter(14, 0.0f), 16.0f / 18.0f);
  EXPECT_FLOAT_EQ(ResizeTransform::Filter(12, 1.0f), 1.0f / 6.0f);
}

TEST_F(ResizeTest, EveryModeKeepsAFlatPictureFlat) {
  for (PixelFormat format : {Format24bppRgb, Format32bppArgb, Format48bppRgb}) {
    BitmapData flat(13, 9, format);
    for (std::uint32_t y = 0; y < 9; ++y) {
      std::uint8_t* row = flat.GetScanlineRef(y);
      // Every byte is 0x5A, so any weighted sum whose weights add to 1 must give 0x5A back,
      // including both bytes of each 48-bit channel.
      for (std::uint32_t i = 0; i < 13 * GetPixelFormatSize(format) / 8; ++i) row[i] = 0x5A;
    }
    for (std::int32_t mode = 0; mode <= 14; ++mode) {
      // The sizes cover reduction, enlargement from 13 x 9 and a single pixel.
      for (auto [width, height] : {std::pair{5u, 4u}, {29u, 17u}, {1u, 1u}}) {
        const auto result = Resize(flat, width, height, mode);
        ASSERT_EQ(result->GetWidth(), width);
        for (std::uint32_t y = 0; y < height; ++y) {
          const std::uint8_t* row = result->GetScanlineRef(y);
          for (std::uint32_t i = 0; i < width * GetPixelFormatSize(format) / 8; ++i) {
            ASSERT_EQ(row[i], 0x5A)
                << PixelFormatName(format) << " mode " << mode << " to " << width << "x" << height;
          }
        }
      }
    }
  }
}

TEST_F(ResizeTest, SameSizeCopiesAndArgumentsAreChecked) {
  const BitmapData square = Gray(2, 2, {1, 2, 3, 4});
  // At the same size the pixels are copied unchanged, with or without a crop.
  EXPECT_EQ(Values(*Resize(square, 2, 2, 13)), Values(square));
  EXPECT_EQ(Values(*Resize(square, 2, 2, 13, Rect{1, 0, 1, 1})), (std::vector<int>{2, 4}));

  ResizeTransform resize;
  EXPECT_THROW(resize.SetWidth(0), ArgumentOutOfRangeException);
  EXPECT_THROW(resize.SetHeight(0), ArgumentOutOfRangeException);
  try {
    // Mode 16 is refused by the setter, while mode 15 passes the setter and is refused only when
    // applied.
    resize.SetInterpolationMode(16);
    ADD_FAILURE();
  } catch (const ArgumentOutOfRangeException& e) {
    EXPECT_NE(e.Message().find(u"InterpolationMode"), std::u16string::npos);
  }
  ColorMap palette(256, Format24bppRgb);
  BitmapData indexed(4, 4, Format8bppIndexed, &palette);
  try {
    // For indexed pictures, mode 4 is refused, mode 3 keeps the indexed format and mode 2 turns
    // the result grey.
    Resize(indexed, 2, 2, 4);
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"Specified interpolation mode is not supported."),
              std::u16string::npos);
  }
  EXPECT_EQ(Resize(indexed, 2, 2, 3)->GetPixelFormat(), Format8bppIndexed);
  EXPECT_EQ(Resize(indexed, 2, 2, 2)->GetPixelFormat(), Format8bppGrayscale);
  // A crop with mode 5 is refused, and right = 4 lies outside the 4 x 4 result.
  EXPECT_THROW(Resize(square, 4, 4, 5, Rect{0, 0, 1, 1}), ArgumentException);
  EXPECT_THROW(Resize(square, 4, 4, 3, Rect{0, 0, 4, 1}), ArgumentOutOfRangeException);
  EXPECT_THROW(Resize(square, 4, 4, 15), ArgumentException);
}

BitmapData Argb(std::uint32_t width, std::uint32_t height) {
  BitmapData bitmap(width, height, Format32bppArgb);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width * 4; ++x) {
      // Gives every channel, including alpha, varied bytes.
      bitmap.GetScanlineRef(y)[x] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
    }
  }
  return bitmap;
}

void Feed(IThumbnailCreator& thumbnailer, const BitmapData& source, std::uint32_t rows) {
  for (std::uint32_t y = 0; y < rows; ++y) thumbnailer.AddScanline(y, source.GetScanlineRef(y));
}

TEST_F(ResizeTest, AnisotropicThumbnailAveragesTwoByTwoBlocks) {
  const BitmapData source = Argb(8, 8);
  BitmapData thumbnail(4, 4, Format32bppArgb);
  AnisotropicThumbnailer thumbnailer(8, 8, Format32bppArgb, nullptr, &thumbnail, 2);
  Feed(thumbnailer, source, 8);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        int sum = 0;
        for (std::uint32_t dy = 0; dy < 2; ++dy) {
          for (std::uint32_t dx = 0; dx < 2; ++dx) {
            sum += source.GetScanlineRef(2 * y + dy)[(2 * x + dx) * 4 + c];
          }
        }
        // The expectation is a plain 2 x 2 mean per channel, alpha included, with the division
        // truncated.
        ASSERT_EQ(thumbnail.GetScanlineRef(y)[x * 4 + c], sum / 4) << x << "," << y << "," << c;
      }
    }
  }
  // A picture cut short leaves the thumbnail empty.
  BitmapData empty(4, 4, Format32bppArgb);
  AnisotropicThumbnailer cut(8, 8, Format32bppArgb, nullptr, &empty, 3);
  // Only 7 of the 8 rows arrive, and the new bitmap's zero bytes are expected to remain.
  Feed(cut, source, 7);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(empty.GetScanlineRef(y)[x], 0);
  }
}

TEST_F(ResizeTest, ThumbnailerChecks) {
  BitmapData thumbnail(100, 100, Format32bppArgb);
  try {
    // A thumbnail width of 100 exceeds the picture width of 50.
    AnisotropicThumbnailer(50, 200, Format24bppRgb, nullptr, &thumbnail, 2);
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"Thumbnail width cannot be larger than image's width."),
              std::u16string::npos);
  }
  // A null thumbnail and an indexed source without a palette both throw
  // ArgumentNullPointerException. A Format24bppRgb thumbnail and a zero width are refused.
  EXPECT_THROW(SimpleThumbnailer(10, 10, Format24bppRgb, nullptr, nullptr),
               ArgumentNullPointerException);
  EXPECT_THROW(SimpleThumbnailer(10, 10, Format8bppIndexed, nullptr, &thumbnail),
               ArgumentNullPointerException);
  BitmapData rgb(4, 4, Format24bppRgb);
  EXPECT_THROW(SimpleThumbnailer(10, 10, Format24bppRgb, nullptr, &rgb),
               UnsupportedPixelFormatException);
  EXPECT_THROW(SimpleThumbnailer(0, 10, Format24bppRgb, nullptr, &thumbnail), ArgumentException);
}

TEST_F(ResizeTest, SimpleThumbnailTakesTheFirstPixelOfEachCell) {
  // 10 rows into 3: the running sum 0.3 i gives rows 0, 4 and 7 (and the same for columns).
  BitmapData source(10, 10, Format24bppRgb);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      std::uint8_t* pixel = source.GetScanlineRef(y) + x * 3;
      // Byte 0 holds x and byte 1 holds y, so each thumbnail pixel shows which source pixel was
      // picked.
      pixel[0] = static_cast<std::uint8_t>(x), pixel[1] = static_cast<std::uint8_t>(y),
      pixel[2] = 7;
    }
  }
  BitmapData thumbnail(3, 3, Format32bppArgb);
  SimpleThumbnailer thumbnailer(10, 10, Format24bppRgb, nullptr, &thumbnail);
  Feed(thumbnailer, source, 10);
  const int picks[] = {0, 4, 7};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* pixel = thumbnail.GetScanlineRef(y) + x * 4;
      EXPECT_EQ(pixel[0], picks[x]);
      EXPECT_EQ(pixel[1], picks[y]);
      EXPECT_EQ(pixel[2], 7);
      // An opaque alpha of 255 is written, even though the RGB source has no alpha.
      EXPECT_EQ(pixel[3], 255);
    }
  }
}

}  // namespace
}  // namespace Pixova
