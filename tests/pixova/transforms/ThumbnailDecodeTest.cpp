#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

#include "pixova/Common/Library.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/transforms/IThumbnailCreator.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;

// What the thumbnailer makes of djpeg's rows: the expected result of a decode.
BitmapData ThumbnailOfDjpeg(const std::string& jpeg, const std::string& options,
                            const testsupport::TempFolder& dir, std::uint32_t width,
                            std::uint32_t height, std::int32_t mode = 6) {
  const std::string ppm = dir.File("djpeg.ppm");
  EXPECT_EQ(
      pixova_test::Run("djpeg -dct int " + options + " -outfile " + Quote(ppm) + " " + Quote(jpeg)),
      0);
  const pixova_test::Netpbm image = pixova_test::ReadNetpbm(ppm);
  BitmapData thumbnail(width, height, Format32bppArgb);
  // The decoder's own rows: blue, green, red.
  const auto thumbnailer = IThumbnailCreator::CreateThumbnailer(mode, image.width, image.height,
                                                                Format24bppRgb, nullptr, thumbnail);
  std::vector<std::uint8_t> row(std::size_t{image.width} * 3);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* rgb = image.pixels.data() + std::size_t{y} * image.width * 3;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      row[x * 3] = rgb[x * 3 + 2], row[x * 3 + 1] = rgb[x * 3 + 1], row[x * 3 + 2] = rgb[x * 3];
    }
    thumbnailer->AddScanline(y, row.data());
  }
  return thumbnail;
}

std::shared_ptr<BitmapData> DecodeThumbnail(const std::string& jpeg, std::uint32_t box, bool scaled,
                                            std::int32_t mode = 6) {
  const auto metaData = MetaData::CreateRead(jpeg.c_str());
  MetaDataItem item(ItemThumbnail);
  item.thumbnailWidth = item.thumbnailHeight = box;
  item.thumbnailScaledDecode = scaled;
  item.thumbnailInterpolationMode = mode;
  EXPECT_TRUE(metaData->GetItem(item));
  return item.Get<std::shared_ptr<BitmapData>>();
}

void ExpectSamePixels(const BitmapData& actual, const BitmapData& expected) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
  for (std::uint32_t y = 0; y < actual.GetHeight(); ++y) {
    ASSERT_EQ(0, std::memcmp(actual.GetScanlineRef(y), expected.GetScanlineRef(y),
                             std::size_t{actual.GetWidth()} * 4))
        << "row " << y;
  }
}

class ThumbnailDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jpeg_ = dir_.File("photo.jpg");
    ASSERT_EQ(pixova_test::Run("convert -seed 5 -size 640x480 plasma:navy-gold " +
                               Quote(dir_.File("photo.ppm"))),
              0);
    ASSERT_EQ(pixova_test::Run("cjpeg -quality 92 -outfile " + Quote(jpeg_) + " " +
                               Quote(dir_.File("photo.ppm"))),
              0);
  }

  LibraryScope library_;
  testsupport::TempFolder dir_;
  std::string jpeg_;
};

TEST_F(ThumbnailDecodeTest, FullSizePathFeedsEveryRowToTheThumbnailer) {
  const auto thumbnail = DecodeThumbnail(jpeg_, 150, false);
  EXPECT_EQ(thumbnail->GetWidth(), 150u);
  EXPECT_EQ(thumbnail->GetHeight(), 112u);
  ExpectSamePixels(*thumbnail, ThumbnailOfDjpeg(jpeg_, "", dir_, 150, 112));
}

TEST_F(ThumbnailDecodeTest, ScaledPathDecodesAtTheSmallestCoveringScale) {
  // 2/8 gives 160 x 120, the smallest scale that still covers 150 x 112.
  const auto thumbnail = DecodeThumbnail(jpeg_, 150, true);
  ExpectSamePixels(*thumbnail, ThumbnailOfDjpeg(jpeg_, "-scale 2/8", dir_, 150, 112));
  // Exactly a scale: the rows pass through.
  ExpectSamePixels(*DecodeThumbnail(jpeg_, 80, true),
                   ThumbnailOfDjpeg(jpeg_, "-scale 1/8", dir_, 80, 60));

  // Both paths show the same picture.
  const auto full = DecodeThumbnail(jpeg_, 150, false);
  long difference = 0;
  for (std::uint32_t y = 0; y < full->GetHeight(); ++y) {
    for (std::uint32_t i = 0; i < full->GetWidth() * 4; ++i) {
      difference += std::abs(full->GetScanlineRef(y)[i] - thumbnail->GetScanlineRef(y)[i]);
    }
  }
  EXPECT_LT(double(difference) / (full->GetWidth() * full->GetHeight() * 3), 8.0);
}

TEST_F(ThumbnailDecodeTest, FilteredModesDecodeWithRoomForTheFilter) {
  // Lanczos wants at least twice the thumbnail: 4/8 (320 x 240) covers 300 x 224, where the
  // sampling modes stop at 2/8; a box the picture cannot double decodes at full size.
  ExpectSamePixels(*DecodeThumbnail(jpeg_, 150, true, 13),
                   ThumbnailOfDjpeg(jpeg_, "-scale 4/8", dir_, 150, 112, 13));
  ExpectSamePixels(*DecodeThumbnail(jpeg_, 400, true, 13),
                   ThumbnailOfDjpeg(jpeg_, "", dir_, 400, 300, 13));
}

// A thumbnail depends on nothing but the file: fresh memory filled with other bytes gives the
// same one. The case valgrind once flagged: a 4:2:0 JPEG whose width leaves half an MCU
// (1000 = 62.5 x 16), decoded at 1/8 for the 2x2 anisotropic mode. Its report comes from
// libjpeg-turbo's SIMD colour conversion, which valgrind cannot follow (with
// JSIMD_FORCENONE=1 it is silent and the thumbnail is the same): no uninitialised byte
// reaches the thumbnail.
TEST_F(ThumbnailDecodeTest, ThumbnailsDependOnNothingButTheFile) {
  const std::string jpeg = dir_.File("wide.jpg");
  ASSERT_EQ(pixova_test::Run("convert -seed 5 -size 1000x200 plasma:navy-gold -quality 90 "
                             "-sampling-factor 2x2 " +
                             Quote(jpeg)),
            0);
  for (const std::int32_t mode : {3, 6, 7, 13}) {
    SCOPED_TRACE(mode);
    mallopt(M_PERTURB, 0x55);  // (the sanitizer build's allocator ignores it)
    const auto first = DecodeThumbnail(jpeg, 100, true, mode);
    mallopt(M_PERTURB, 0xAA);
    const auto second = DecodeThumbnail(jpeg, 100, true, mode);
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(first->GetWidth(), 100u);
    ExpectSamePixels(*first, *second);
  }
  // The 2x2 mode reduces exactly what djpeg decodes at 1/8.
  ExpectSamePixels(*DecodeThumbnail(jpeg, 100, true),
                   ThumbnailOfDjpeg(jpeg, "-scale 1/8", dir_, 100, 20));
}

}  // namespace
}  // namespace Pixova
