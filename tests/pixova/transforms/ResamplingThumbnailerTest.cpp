/*
 * Tests the resampling thumbnailer from IThumbnailCreator::CreateThumbnailer, mostly in mode 13,
 * by properties instead of fixed bytes. A flat picture stays flat, a one-pixel checkerboard
 * averages to grey, an edge lands at its scaled position, mirroring the input mirrors the output,
 * fully transparent pixels add no colour, and only modes 8 to 14 are accepted. Reduce paints the
 * source through a Painter callback, feeds it in one row at a time in increasing order, and
 * returns the 32bpp thumbnail the creator wrote into.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/transforms/IThumbnailCreator.h"

namespace Pixova {
namespace {

constexpr std::int32_t kLanczos = 13;

// The in-memory byte order of one Format32bppArgb pixel as the tests write it. copy_n copies the
// four members in declaration order.
struct Bgra {
  std::uint8_t b, g, r, a;
};

using Painter = std::function<Bgra(std::uint32_t x, std::uint32_t y)>;

// The thumbnail the mode makes of a picture painted pixel by pixel, fed row by row.
BitmapData Reduce(std::uint32_t width, std::uint32_t height, std::uint32_t thumbWidth,
                  std::uint32_t thumbHeight, const Painter& paint, std::int32_t mode = kLanczos) {
  BitmapData thumbnail(thumbWidth, thumbHeight, Format32bppArgb);
  const auto reducer = IThumbnailCreator::CreateThumbnailer(mode, width, height, Format32bppArgb,
                                                            nullptr, thumbnail);
  // One row buffer is reused for every row, and each row is passed with its y index.
  std::vector<std::uint8_t> row(std::size_t{width} * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Bgra pixel = paint(x, y);
      std::copy_n(&pixel.b, 4, row.data() + std::size_t{x} * 4);
    }
    reducer->AddScanline(y, row.data());
  }
  return thumbnail;
}

const std::uint8_t* PixelOf(const BitmapData& bitmap, std::uint32_t x, std::uint32_t y) {
  return bitmap.GetScanlineRef(y) + std::size_t{x} * 4;
}

Bgra Grey(int value) {
  const auto v = static_cast<std::uint8_t>(value);
  return {v, v, v, 255};
}

struct SizeCase {
  std::uint32_t width, height, thumbWidth, thumbHeight;
};

// Ordinary reductions, odd sizes, single rows and columns, the same size and enlarging.
const SizeCase kSizes[] = {{640, 480, 160, 120}, {999, 751, 37, 29}, {1000, 1, 7, 1},
                           {1, 1000, 1, 7},      {5, 3, 1, 1},       {33, 17, 33, 17},
                           {3, 2, 7, 5},         {2, 2, 1, 1}};

TEST(ResamplingThumbnailerTest, AFlatPictureStaysFlatAtEverySize) {
  LibraryScope library;
  const Bgra colours[] = {
      {10, 200, 77, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {40, 90, 250, 128}};
  for (const SizeCase& size : kSizes) {
    for (const Bgra& colour : colours) {
      const BitmapData thumbnail =
          Reduce(size.width, size.height, size.thumbWidth, size.thumbHeight,
                 [&](std::uint32_t, std::uint32_t) { return colour; });
      for (std::uint32_t y = 0; y < size.thumbHeight; ++y) {
        for (std::uint32_t x = 0; x < size.thumbWidth; ++x) {
          const std::uint8_t* pixel = PixelOf(thumbnail, x, y);
          // ASSERT stops at the first wrong pixel, so a failure reports a single position.
          ASSERT_EQ(pixel[0], colour.b)
              << size.width << "x" << size.height << " at " << x << "," << y;
          ASSERT_EQ(pixel[1], colour.g);
          ASSERT_EQ(pixel[2], colour.r);
          ASSERT_EQ(pixel[3], colour.a);
        }
      }
    }
  }
}

TEST(ResamplingThumbnailerTest, AOnePixelCheckerboardBecomesItsMeanGreyWithoutMoire) {
  LibraryScope library;
  const SizeCase sizes[] = {{1000, 750, 160, 120}, {999, 751, 37, 29}, {640, 480, 300, 225}};
  const Painter checkerboard = [](std::uint32_t x, std::uint32_t y) {
    // Pixels alternate between 0 and 255, so the mean is 127.5.
    return Grey((x + y) % 2 ? 255 : 0);
  };
  for (const SizeCase& size : sizes) {
    const BitmapData thumbnail =
        Reduce(size.width, size.height, size.thumbWidth, size.thumbHeight, checkerboard);
    // All channels are equal, so the green channel alone is tracked. 2% of 255 is about 5.1 around
    // 127.5, which gives the bounds 123 to 132.
    int lowest = 255, highest = 0;
    for (std::uint32_t y = 0; y < size.thumbHeight; ++y) {
      for (std::uint32_t x = 0; x < size.thumbWidth; ++x) {
        lowest = std::min<int>(lowest, PixelOf(thumbnail, x, y)[1]);
        highest = std::max<int>(highest, PixelOf(thumbnail, x, y)[1]);
      }
    }
    // Within 2% of the range everywhere: a grey with no pattern the eye can see. (Just
    // above 2:1 the filter leaves the most of the finest pattern: about 1.5%.)
    EXPECT_GE(lowest, 123) << size.thumbWidth;
    EXPECT_LE(highest, 132) << size.thumbWidth;
  }
}

TEST(ResamplingThumbnailerTest, ASharpEdgeLandsWhereItFallsWithoutAHalfPixelShift) {
  LibraryScope library;
  // Source width, edge column, thumbnail width.
  struct EdgeCase {
    std::uint32_t width, edge, thumb;
  };
  const EdgeCase cases[] = {{800, 400, 100}, {1000, 300, 170}, {750, 375, 160},  {99, 33, 51},
                            {750, 250, 160}, {97, 33, 51},     {3000, 1000, 60}, {2999, 1111, 37}};
  for (const EdgeCase& edge : cases) {
    // The edge's position on the thumbnail. For example, 400 of 800 into 100 gives 50.0 exactly,
    // and 250 of 750 into 160 gives about 53.33.
    const double position = double(edge.edge) * edge.thumb / edge.width;
    const auto at = static_cast<std::uint32_t>(position);
    for (const bool across : {true, false}) {
      // A black left (top) part and a white right (bottom) part.
      const Painter paint = [&](std::uint32_t x, std::uint32_t y) {
        return Grey((across ? x : y) < edge.edge ? 0 : 255);
      };
      // The other dimension is only 9 pixels reduced to 3, and the middle row or column 1 is read.
      const BitmapData thumbnail = across ? Reduce(edge.width, 9, edge.thumb, 3, paint)
                                          : Reduce(9, edge.width, 3, edge.thumb, paint);
      const auto value = [&](std::uint32_t i) {
        return int{across ? PixelOf(thumbnail, i, 1)[1] : PixelOf(thumbnail, 1, i)[1]};
      };
      // The black share of the thumbnail is where the edge falls, to a tenth of a pixel.
      double black = 0;
      // Each pixel adds its darkness: 50 black and 50 white pixels sum to 50.
      for (std::uint32_t i = 0; i < edge.thumb; ++i) black += (255 - value(i)) / 255.0;
      EXPECT_NEAR(black, position, 0.1) << edge.width << " across " << across;
      // This check applies only when the edge falls on a whole pixel border. Then pixels at - 1
      // and at straddle it, and their values should add up to about 255.
      if (at == position) {
        // On a border between two pixels, they are mirror images of each other.
        EXPECT_NEAR(value(at - 1) + value(at), 255, 2);
        EXPECT_LT(value(at - 1), 128);
        EXPECT_GT(value(at), 127);
      }
      // Far from it the picture is as it was.
      EXPECT_EQ(value(0), 0);
      EXPECT_EQ(value(edge.thumb - 1), 255);
    }
  }
}

TEST(ResamplingThumbnailerTest, AMirroredPictureGivesTheMirroredThumbnail) {
  LibraryScope library;
  // Any bias toward one side shows as a difference between the two.
  const auto noise = [](std::uint32_t x, std::uint32_t y) {
    // A hash of the coordinates gives colours with no pattern. Red comes separately from x * 3 +
    // y.
    const std::uint32_t hash = (x * 2654435761u) ^ (y * 40503u + 7u);
    return Bgra{static_cast<std::uint8_t>(hash >> 8), static_cast<std::uint8_t>(hash >> 16),
                static_cast<std::uint8_t>((x * 3 + y) & 0xFF), 255};
  };
  for (const SizeCase& size :
       {SizeCase{301, 203, 47, 31}, SizeCase{640, 480, 160, 120}, SizeCase{1999, 1201, 61, 37}}) {
    const BitmapData straight =
        Reduce(size.width, size.height, size.thumbWidth, size.thumbHeight, noise);
    const BitmapData mirrored = Reduce(size.width, size.height, size.thumbWidth, size.thumbHeight,
                                       [&](std::uint32_t x, std::uint32_t y) {
                                         // Both axes are reversed, so straight pixel (x, y) is
                                         // compared with mirrored pixel (w - 1 - x, h - 1 - y).
                                         return noise(size.width - 1 - x, size.height - 1 - y);
                                       });
    for (std::uint32_t y = 0; y < size.thumbHeight; ++y) {
      for (std::uint32_t x = 0; x < size.thumbWidth; ++x) {
        const std::uint8_t* a = PixelOf(straight, x, y);
        const std::uint8_t* b =
            PixelOf(mirrored, size.thumbWidth - 1 - x, size.thumbHeight - 1 - y);
        // A difference of 1 is allowed for rounding.
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(a[c], b[c], 1) << x << "," << y;
      }
    }
  }
}

TEST(ResamplingThumbnailerTest, TransparentPixelsLendNoColour) {
  LibraryScope library;
  // Fully transparent black beside opaque white: the border pixel is white, half covered.
  const BitmapData thumbnail = Reduce(400, 4, 4, 1, [](std::uint32_t x, std::uint32_t) -> Bgra {
    return x < 150 ? Bgra{0, 0, 0, 0} : Bgra{255, 255, 255, 255};
  });
  const std::uint8_t* border = PixelOf(thumbnail, 1, 0);
  EXPECT_GT(border[3], 40);
  EXPECT_LT(border[3], 215);
  EXPECT_EQ(border[0], 255);
  EXPECT_EQ(border[1], 255);
  EXPECT_EQ(border[2], 255);
}

TEST(ResamplingThumbnailerTest, OnlyTheLibrarysModesAreAccepted) {
  LibraryScope library;
  BitmapData thumbnail(4, 4, Format32bppArgb);
  // Modes 8 to 14 each give a creator, while 0, 2, 4, 15 and 16 throw ArgumentException.
  for (const std::int32_t mode : {8, 9, 10, 11, 12, 13, 14}) {
    EXPECT_NE(
        IThumbnailCreator::CreateThumbnailer(mode, 16, 16, Format32bppArgb, nullptr, thumbnail),
        nullptr);
  }
  for (const std::int32_t mode : {0, 2, 4, 15, 16}) {
    EXPECT_THROW(
        IThumbnailCreator::CreateThumbnailer(mode, 16, 16, Format32bppArgb, nullptr, thumbnail),
        ArgumentException)
        << mode;
  }
}

}  // namespace
}  // namespace Pixova
