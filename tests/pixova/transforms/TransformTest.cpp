/*
 * Tests the flip-and-rotate and crop transforms by writing known pixel values into small bitmaps
 * and reading every result pixel back as an integer. SetPixel and GetPixel handle packed formats
 * below 8 bits as well as whole-byte formats, so one check works for every format. MakeBitmap
 * gives indexed formats a grey ramp palette, which the crop fill cases rely on. Results are
 * compared with literal pictures, with FlipAndRotateTransform::SourcePixel's mapping, or with two
 * transforms applied in turn; the fixture holds a LibraryScope for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/transforms/CropTransform.h"
#include "pixova/transforms/FlipAndRotateTransform.h"

namespace Pixova {
namespace {

// One pixel as a number: the index for indexed formats, else the bytes read little-endian.
std::uint64_t GetPixel(const BitmapData& bitmap, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t bits = GetPixelFormatSize(bitmap.GetPixelFormat());
  const std::uint8_t* row = bitmap.GetScanlineRef(y);
  // Packed pixels are read from the high bits first: at 4 bits, x = 3 gives perByte 2 and shift 8
  // - 4 * 2 = 0, so the low nibble of byte 1.
  if (bits < 8) {
    const std::uint32_t perByte = 8 / bits;
    return (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
  }
  std::uint64_t value = 0;
  // Only bits / 8 bytes are copied into a zeroed value, so a 48-bit pixel fills the low six bytes
  // and the top two stay zero.
  std::memcpy(&value, row + std::size_t{x} * bits / 8, bits / 8);
  return value;
}

void SetPixel(BitmapData& bitmap, std::uint32_t x, std::uint32_t y, std::uint64_t value) {
  const std::uint32_t bits = GetPixelFormatSize(bitmap.GetPixelFormat());
  std::uint8_t* row = bitmap.GetScanlineRef(y);
  if (bits < 8) {
    const std::uint32_t perByte = 8 / bits;
    // At 1 bit per pixel, x = 2 gives shift 8 - 1 * 3 = 5, the third bit from the top of byte 0.
    const std::uint32_t shift = 8 - bits * (x % perByte + 1);
    const std::uint32_t mask = (1u << bits) - 1;
    // Clearing only this pixel's bits before OR-ing in the masked value keeps the neighbours that
    // share the byte.
    row[x / perByte] =
        static_cast<std::uint8_t>((row[x / perByte] & ~(mask << shift)) | (value & mask) << shift);
    return;
  }
  std::memcpy(row + std::size_t{x} * bits / 8, &value, bits / 8);
}

BitmapData MakeBitmap(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  // Non-indexed formats get no palette.
  if (!IsIndexedPixelFormat(format)) return BitmapData(width, height, format);
  const std::uint32_t entries = 1u << GetPixelFormatSize(format);
  ColorMap palette(entries, Format24bppRgb);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // The ramp runs from black to white, so the last entry is always 255 grey: for 4 bits, entry 1
    // is 17 and entry 15 is 255. CropFillInOtherFormats relies on this for its expected fill
    // indexes.
    const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
    palette.SetEntryRgb(i, {level, level, level});
  }
  return BitmapData(width, height, format, &palette);
}

std::uint64_t Mask(PixelFormat format) {
  const std::uint32_t bits = GetPixelFormatSize(format);
  // A shift by 64 would be undefined, so a width of 64 or more returns all ones; the widest format
  // here is 48 bits.
  return bits >= 64 ? ~0ull : (1ull << bits) - 1;
}

// Spans 1, 4, 8, 16, 24, 32 and 48 bits per pixel, with indexed, grey and colour layouts.
const PixelFormat kFormats[] = {Format24bppRgb,    Format32bppArgb,    Format8bppIndexed,
                                Format4bppIndexed, Format1bppIndexed,  Format48bppRgb,
                                Format16bppRgb565, Format8bppGrayscale};

class TransformTest : public ::testing::Test {
 protected:
  LibraryScope library_;
};

TEST_F(TransformTest, InterpolationModesResolve) {
  const struct {
    std::int32_t mode;
    PixelFormat format;
    bool a, b;
    std::int32_t resolved;
  } cases[] = {{2, Format24bppRgb, true, true, 13},     {2, Format8bppIndexed, true, true, 15},
               {1, Format16bppRgb565, true, true, 3},   {0, Format24bppRgb, true, true, 3},
               {1, Format24bppRgb, true, true, 4},      {1, Format4bppIndexed, true, true, 15},
               {2, Format24bppRgb, false, true, 7},     {2, Format24bppRgb, false, false, 4},
               {2, Format16bppArgb1555, true, true, 3}, {9, Format8bppIndexed, true, true, 9}};
  // The message names the mode and the format, so a failing row can be told apart from the others.
  for (const auto& c : cases) {
    EXPECT_EQ(Transform::ValidateInterpolationMode(c.mode, c.format, c.a, c.b), c.resolved)
        << c.mode << " " << PixelFormatName(c.format);
  }
}

TEST_F(TransformTest, ThreeByTwoExampleForEveryCode) {
  // a b c / d e f, destination rows separated by '/'.
  const char* expected[] = {"abc/def", "da/eb/fc", "fed/cba", "cf/be/ad",
                            "cba/fed", "ad/be/cf", "def/abc", "fc/eb/da"};
  for (PixelFormat format :
       {Format24bppRgb, Format32bppArgb, Format8bppIndexed, Format4bppIndexed}) {
    BitmapData source = MakeBitmap(3, 2, format);
    // Values 1 to 6 fit even 4-bit indexes and map to the letters a to f in the loop below.
    for (std::uint32_t i = 0; i < 6; ++i) SetPixel(source, i % 3, i / 3, i + 1);
    // Odd codes give a 2 x 3 result, which is why some expected pictures have three rows.
    for (std::int32_t code = 0; code < 8; ++code) {
      FlipAndRotateTransform transform;
      transform.SetMode(code);
      const auto result = transform.ApplyTransform(&source, nullptr);
      std::string rows;
      for (std::uint32_t y = 0; y < result->GetHeight(); ++y) {
        if (y) rows += '/';
        for (std::uint32_t x = 0; x < result->GetWidth(); ++x) {
          rows += static_cast<char>('a' - 1 + GetPixel(*result, x, y));
        }
      }
      EXPECT_EQ(rows, expected[code]) << PixelFormatName(format) << " code " << code;
    }
  }
}

TEST_F(TransformTest, EveryOrientationOfOddSizesInEveryPathMatchesTheMapping) {
  // A fixed seed keeps a failing pixel reproducible from run to run.
  std::mt19937_64 random(11);
  for (PixelFormat format : kFormats) {
    BitmapData source = MakeBitmap(7, 5, format);
    for (std::uint32_t y = 0; y < 5; ++y) {
      // Masking keeps each random value within the format's width, so packed formats store it
      // unchanged.
      for (std::uint32_t x = 0; x < 7; ++x) SetPixel(source, x, y, random() & Mask(format));
    }
    for (std::int32_t code = 0; code < 8; ++code) {
      FlipAndRotateTransform transform;
      transform.SetMode(code);
      const auto result = transform.ApplyTransform(&source, nullptr);
      // Odd codes swap the sides: the 7 x 5 source becomes 5 x 7.
      const bool turns = code % 2 == 1;
      ASSERT_EQ(result->GetWidth(), turns ? 5u : 7u);
      ASSERT_EQ(result->GetPixelFormat(), format);
      for (std::uint32_t y = 0; y < result->GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < result->GetWidth(); ++x) {
          std::uint32_t column, row;
          // SourcePixel gives, for the code and the 7 x 5 source size, the source column and row
          // that land at x, y.
          FlipAndRotateTransform::SourcePixel(code, 7, 5, x, y, column, row);
          ASSERT_EQ(GetPixel(*result, x, y), GetPixel(source, column, row))
              << PixelFormatName(format) << " code " << code << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(TransformTest, ComposedCodeEqualsTheTwoTransformsInTurn) {
  BitmapData source = MakeBitmap(3, 2, Format8bppGrayscale);
  for (std::uint32_t i = 0; i < 6; ++i) SetPixel(source, i % 3, i / 3, i + 1);
  const auto turn = [](const BitmapData& bitmap, std::int32_t code) {
    FlipAndRotateTransform transform;
    transform.SetMode(code);
    return transform.ApplyTransform(&bitmap, nullptr);
  };
  const auto pixels = [](const BitmapData& bitmap) {
    // The braces make a one-element vector holding the width, so two results with the same pixels
    // in the same order but swapped sides still compare unequal.
    std::vector<std::uint64_t> values{bitmap.GetWidth()};
    for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
      for (std::uint32_t x = 0; x < bitmap.GetWidth(); ++x)
        values.push_back(GetPixel(bitmap, x, y));
    }
    return values;
  };
  for (std::int32_t first = 0; first < 8; ++first) {
    for (std::int32_t then = 0; then < 8; ++then) {
      const std::int32_t composed = FlipAndRotateTransform::Compose(first, then);
      EXPECT_EQ(pixels(*turn(*turn(source, first), then)), pixels(*turn(source, composed)))
          << first << " then " << then << " composed " << composed;
      // A composed code swaps sides exactly when one of its two parts does.
      EXPECT_EQ(
          FlipAndRotateTransform::SwapsSides(composed),
          FlipAndRotateTransform::SwapsSides(first) != FlipAndRotateTransform::SwapsSides(then));
    }
  }
}

TEST_F(TransformTest, QuarterTurnKeepsResolutionsAndCopyKeepsPaletteAndProfile) {
  BitmapData photo(640, 480, Format24bppRgb);
  photo.SetHorizontalResolution(300);
  photo.SetVerticalResolution(150);
  FlipAndRotateTransform turn;
  turn.SetMode(1);
  // Mode 1 swaps width and height, yet the checks below expect each resolution to stay on its own
  // axis rather than swap.
  const auto turned = turn.ApplyTransform(&photo, nullptr);
  EXPECT_EQ(turned->GetWidth(), 480u);
  EXPECT_EQ(turned->GetHeight(), 640u);
  EXPECT_DOUBLE_EQ(turned->GetHorizontalResolution(), 300);
  EXPECT_DOUBLE_EQ(turned->GetVerticalResolution(), 150);

  BitmapData indexed = MakeBitmap(4, 4, Format8bppIndexed);
  const std::uint8_t profile[] = {1, 2, 3, 4, 5};
  indexed.SetProfile(profile, sizeof profile);
  FlipAndRotateTransform copy;
  // Both the identity code 0 and the side-swapping code 3 must keep an equal palette and carry a
  // profile under a new non-empty name.
  for (std::int32_t code : {0, 3}) {
    copy.SetMode(code);
    const auto result = copy.ApplyTransform(&indexed, nullptr);
    ASSERT_NE(result->GetColorMap(), nullptr);
    EXPECT_TRUE(*result->GetColorMap() == *indexed.GetColorMap());
    EXPECT_FALSE(result->GetProfileName().empty());
    EXPECT_NE(result->GetProfileName(), indexed.GetProfileName());
  }
}

TEST_F(TransformTest, FlipAndRotateRefusesBadModesAndPartialRectangles) {
  FlipAndRotateTransform transform;
  transform.SetMode(2);
  for (std::int32_t bad : {8, -1}) {
    try {
      transform.SetMode(bad);
      ADD_FAILURE();
    } catch (const ArgumentException& e) {
      EXPECT_NE(e.Message().find(u"Specified flip-and-rotate mode is not supported."),
                std::u16string::npos);
    }
  }
  // A rejected SetMode leaves the earlier mode in place.
  EXPECT_EQ(transform.GetMode(), 2);
  BitmapData source(4, 3, Format24bppRgb);
  // Right and bottom are inclusive: {0, 0, 3, 2} covers all of the 4 x 3 source, while part is
  // only 3 pixels wide.
  const Rect whole{0, 0, 3, 2}, part{0, 0, 2, 2};
  EXPECT_NO_THROW(transform.ApplyTransform(&source, &whole));
  CropTransform crop;
  EXPECT_NO_THROW(crop.ApplyTransform(&source, &whole));
  try {
    transform.ApplyTransform(&source, &part);
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"The value must be NULL or equal to image's dimensions "),
              std::u16string::npos);
  }
  EXPECT_THROW(crop.ApplyTransform(&source, &part), ArgumentException);
  BitmapData same(2, 2, Format24bppRgb);
  // Passing the source as its own destination is refused with UnexpectedException.
  EXPECT_THROW(transform.ApplyTransform(&same, nullptr, same), UnexpectedException);
  EXPECT_THROW(transform.ApplyTransform(nullptr, nullptr), ArgumentNullPointerException);
}

TEST_F(TransformTest, CropRectanglesAndFill) {
  CropTransform crop;
  try {
    // A right edge left of the left edge is refused.
    crop.SetCropRectangle({5, 0, 4, 0});
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"Specified rectangle is not correct."), std::u16string::npos);
  }
  BitmapData row(4, 1, Format24bppRgb);
  // Pixel x holds 0x010203 times x + 1, so x = 3 holds 0x04080C.
  for (std::uint32_t x = 0; x < 4; ++x) SetPixel(row, x, 0, 0x010203 * (x + 1));
  // A rectangle wholly outside the 4-pixel row still gives a one-pixel result, since edges are
  // inclusive.
  crop.SetCropRectangle({5, 0, 5, 0});
  auto result = crop.ApplyTransform(&row, nullptr);
  EXPECT_EQ(result->GetWidth(), 1u);

  const std::uint64_t white = 0xFFFFFF;
  const struct {
    Rect rect;
    std::vector<std::uint64_t> pixels;
  } cases[] = {
      {{-2, 0, 3, 0}, {white, white, 0x010203, 0x020406, 0x030609, 0x04080C}},
      {{2, 0, 5, 0}, {0x030609, 0x04080C, white, white}},
      {{4, 0, 6, 0}, {white, white, white}},
      {{1, -1, 2, 1}, {white, white, 0x020406, 0x030609, white, white}},
  };
  for (const auto& c : cases) {
    crop.SetCropRectangle(c.rect);
    result = crop.ApplyTransform(&row, nullptr);
    std::vector<std::uint64_t> pixels;
    for (std::uint32_t y = 0; y < result->GetHeight(); ++y) {
      for (std::uint32_t x = 0; x < result->GetWidth(); ++x)
        pixels.push_back(GetPixel(*result, x, y));
    }
    EXPECT_EQ(pixels, c.pixels) << c.rect.left << "," << c.rect.top;
  }
}

TEST_F(TransformTest, CropFillInOtherFormats) {
  const struct {
    PixelFormat format;
    std::uint64_t fill;
  } cases[] = {
      {Format32bppArgb, 0x00FFFFFF}, {Format8bppGrayscale, 0xFF}, {Format48bppRgb, 0xFFFFFFFFFFFF},
      {Format8bppIndexed, 255},  // the palette's nearest entry to white
      {Format1bppIndexed, 1},        {Format4bppIndexed, 15}};
  for (const auto& c : cases) {
    BitmapData source = MakeBitmap(3, 2, c.format);
    SetPixel(source, 0, 0, 1);
    CropTransform crop;
    // Growing the 3 x 2 source by one fill column on the left and one fill row on the top shifts
    // source (0, 0) to result (1, 1).
    crop.SetCropRectangle({-1, -1, 1, 0});
    const auto result = crop.ApplyTransform(&source, nullptr);
    ASSERT_EQ(result->GetWidth(), 3u);
    EXPECT_EQ(GetPixel(*result, 0, 0), c.fill) << PixelFormatName(c.format);
    EXPECT_EQ(GetPixel(*result, 2, 1), GetPixel(source, 1, 0)) << PixelFormatName(c.format);
    EXPECT_EQ(GetPixel(*result, 1, 1), 1u) << PixelFormatName(c.format);
  }
}

}  // namespace
}  // namespace Pixova
