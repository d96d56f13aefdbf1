/*
 * Exercises the metadata reader and writer on a small JPEG that ImageMagick's convert draws in the
 * fixture. The tests cover reading common items, decoding frames and thumbnails into bitmaps,
 * progress and abort reporting, and the errors for unreadable input. Each fixture test gets a
 * fresh temporary folder and gradient file, and holds a LibraryScope for the whole test. The
 * thumbnail size calculation is tested alone, with no fixture. Writing is checked by reading the
 * result back through CreateRead.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pixova/Common/Library.h"
#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/metadata/MetaData.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using testsupport::TempFolder;

class MetaDataTest : public ::testing::Test {
 protected:
  // Draws a 64 x 48 red-to-blue gradient. The width, height, row count and thumbnail expectations
  // below all depend on that exact size. A nonzero exit from convert stops the test before its
  // body runs.
  void SetUp() override {
    jpeg_ = dir_.File("gradient.jpg");
    ASSERT_EQ(pixova_test::Run("convert -size 64x48 gradient:red-blue " + Quote(jpeg_)), 0);
  }

  LibraryScope library_;
  TempFolder dir_;
  std::string jpeg_;
};

TEST(CalculateThumbnailDimensions, FitsTheBoxKeepingTheAspect) {
  struct Case {
    std::uint32_t W, H, w, h, width, height;
  };
  // Each row is source W x H, box w x h, then the expected result. 1000 x 500 in 100 x 100 scales
  // by 0.1 to 100 x 50. A box side of 0 leaves that side free, so 1000 x 500 in 0 x 100 scales by
  // height to 200 x 100. A source already inside the box, such as 50 x 40, or 1000 x 500 in 2000 x
  // 0, is not enlarged. A side that would scale below one pixel, as in 1000 x 1 or 3 x 1000, stays
  // at 1.
  const Case cases[] = {
      {1000, 500, 100, 100, 100, 50}, {500, 1000, 100, 100, 50, 100},
      {50, 40, 100, 100, 50, 40},     {1000, 1, 100, 100, 100, 1},
      {1000, 500, 0, 100, 200, 100},  {1000, 500, 2000, 0, 1000, 500},
      {1000, 500, 100, 20, 40, 20},   {3, 1000, 100, 10, 1, 10},
  };
  for (const Case& c : cases) {
    // w and h are in-out: the box goes in and the fitted size comes back, so they are copied out
    // of the const table.
    std::uint32_t w = c.w, h = c.h;
    IFrameDecoderImpl::CalculateThumbnailDimensions(c.W, c.H, w, h);
    EXPECT_EQ(w, c.width) << c.W << "x" << c.H << " in " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.height) << c.W << "x" << c.H << " in " << c.w << "x" << c.h;
  }
  // A box of 0 x 0 and a zero source side are both refused with an exception rather than given a
  // size.
  std::uint32_t w = 0, h = 0;
  EXPECT_THROW(IFrameDecoderImpl::CalculateThumbnailDimensions(10, 10, w, h),
               ArgumentOutOfRangeException);
  w = 5;
  EXPECT_THROW(IFrameDecoderImpl::CalculateThumbnailDimensions(0, 10, w, h),
               ArgumentOutOfRangeException);
}

TEST_F(MetaDataTest, CommonItemsOfAnOpenFile) {
  const auto metaData = MetaData::CreateRead(jpeg_.c_str());
  MetaDataItem width(ItemWidth), height(ItemHeight, -1), format(ItemFileFormat),
      count(ItemFrameCount), left(ItemFrameLeft), resolution(ItemHorizontalResolution);
  // The parameter picks the unit the resolution comes back in. The expected value is 72 per inch
  // divided by 2.54, the same density per centimeter.
  resolution.parameter = ResolutionUnitCentimeter;
  for (MetaDataItem* item : {&width, &height, &format, &count, &left, &resolution}) {
    // GetItem returns whether the item is known for the open file, and the item id is printed on
    // failure.
    EXPECT_TRUE(metaData->GetItem(*item)) << item->id;
  }
  EXPECT_EQ(width.Get<int>(), 64);
  EXPECT_EQ(height.Get<int>(), 48);
  EXPECT_EQ(format.Get<FileFormat>(), FileFormatJpeg);
  EXPECT_EQ(count.Get<int>(), 1);
  EXPECT_EQ(left.Get<int>(), 0);
  EXPECT_DOUBLE_EQ(resolution.Get<double>(), 72 / 2.54);
  MetaDataItem unknown(ItemGlobalPalette);
  // A global palette is not reported for this JPEG, and GetItem returns false for it instead of
  // throwing.
  EXPECT_FALSE(metaData->GetItem(unknown));

  // The file has one frame, so frame index 1 is out of range. It throws an ArgumentException whose
  // message names the frame index, and FAIL catches the case where nothing is thrown.
  MetaDataItem second(ItemFrame, 1);
  try {
    metaData->GetItem(second);
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"frame index"), std::u16string::npos);
  }
  MetaDataItem noBox(ItemThumbnail);
  // A 0 x 0 thumbnail box is refused, like the both-zero case of CalculateThumbnailDimensions.
  noBox.thumbnailWidth = noBox.thumbnailHeight = 0;
  EXPECT_THROW(metaData->GetItem(noBox), ArgumentException);
}

TEST_F(MetaDataTest, FramesAndThumbnailsAreDecodedIntoTheItemsBitmap) {
  const auto metaData = MetaData::CreateRead(jpeg_.c_str());
  MetaDataItem frame(ItemFrame);
  // The item is given a bitmap before the call. The decode fills that same object, so the shared
  // pointer read back compares equal to it.
  auto reused = std::make_shared<BitmapData>();
  frame.Set(reused);
  ASSERT_TRUE(metaData->GetItem(frame));
  EXPECT_EQ(frame.Get<std::shared_ptr<BitmapData>>(), reused);
  EXPECT_EQ(reused->GetWidth(), 64u);
  EXPECT_EQ(reused->GetPixelFormat(), Format24bppRgb);

  MetaDataItem thumbnail(ItemThumbnail);
  // 64 x 48 fitted into 16 x 16 scales by a quarter to 16 x 12. The thumbnail comes back as 32 bpp
  // ARGB, while the frame was 24 bpp RGB.
  thumbnail.thumbnailWidth = 16;
  thumbnail.thumbnailHeight = 16;
  ASSERT_TRUE(metaData->GetItem(thumbnail));
  const auto small = thumbnail.Get<std::shared_ptr<BitmapData>>();
  EXPECT_EQ(small->GetWidth(), 16u);
  EXPECT_EQ(small->GetHeight(), 12u);
  EXPECT_EQ(small->GetPixelFormat(), Format32bppArgb);
  // Averaged from a red-to-blue gradient: red on top, blue at the bottom, opaque.
  const std::uint8_t* top = small->GetScanlineRef(0);
  // Row 11 is the last of the thumbnail's 12 rows.
  const std::uint8_t* bottom = small->GetScanlineRef(11);
  // These checks fix the byte order within a pixel: byte 0 is blue, byte 2 is red and byte 3 is
  // alpha.
  EXPECT_GT(top[2], 200);
  EXPECT_LT(top[0], 60);
  EXPECT_GT(bottom[0], 200);
  EXPECT_LT(bottom[2], 60);
  EXPECT_EQ(top[3], 255);
}

// Asks for an abort once `rows` rows have been reported.
class AbortAfter final : public ProgressHost {
 public:
  explicit AbortAfter(int rows) : rows_(rows) {}
  // Each call counts one check. With rows_ of 5, the sixth call is the first to return true.
  bool CheckAbort() override { return ++checks_ > rows_; }
  int checks_ = 0;

 private:
  int rows_;
};

TEST_F(MetaDataTest, ProgressFollowsRowsAndAnAbortStopsTheDecode) {
  const auto metaData = MetaData::CreateRead(jpeg_.c_str());
  // 1000 is more than the 48 rows, so this host never asks for an abort.
  AbortAfter progress(1000);
  metaData->SetEvents(&progress);
  MetaDataItem frame(ItemFrame);
  ASSERT_TRUE(metaData->GetItem(frame));
  // Progress is counted in rows: both the maximum and the final value equal the height of 48.
  EXPECT_EQ(progress.GetProgressMaxValue(), 48);
  EXPECT_EQ(progress.GetProgressCurValue(), 48);
  AbortAfter aborting(5);
  metaData->SetEvents(&aborting);
  MetaDataItem again(ItemFrame);
  try {
    metaData->GetItem(again);
    FAIL();
  } catch (const AbortedException& e) {
    // The exception names the method that reported progress, not GetItem.
    EXPECT_EQ(e.Method(), u"Pixova::IInternalEventsHostImpl::UpdateEvents");
  }
  // Six checks show the decode stopped at the first true answer and asked no more.
  EXPECT_EQ(aborting.checks_, 6);
  // The object stays usable after an abort.
  metaData->SetEvents(&progress);
  EXPECT_TRUE(metaData->GetItem(again));
}

TEST_F(MetaDataTest, UnreadableInputsGiveClearErrors) {
  const std::string text = dir_.File("notes.txt");
  pixova_test::WriteFileBytes(text, {'h', 'e', 'l', 'l', 'o'});
  // A file of text bytes has no recognised format and gives UnexpectedException, not a corruption
  // error.
  EXPECT_THROW(MetaData::CreateRead(text.c_str()), UnexpectedException);
  EXPECT_THROW(MetaData::CreateRead(static_cast<com::IStream*>(nullptr)),
               ArgumentNullPointerException);
  // A JPEG cut inside its header.
  std::vector<std::uint8_t> bytes = ReadFileBytes(jpeg_);
  // 40 bytes keep the start of the file, so it is taken as JPEG, but the header ends early.
  bytes.resize(40);
  auto stream = com::MakeObject<com::MemoryStream>(bytes);
  EXPECT_THROW(MetaData::CreateRead(stream.Get()), MediaCorruptedException);
  // PCX is refused as an output format when the writer is created.
  EXPECT_THROW(MetaData::CreateWrite(FileFormatPcx, stream.Get()), MediaUnsupportedException);
  EXPECT_THROW(MetaData::CreateWrite(FileFormatJpeg, static_cast<const char*>(nullptr)),
               ArgumentNullPointerException);
}

TEST_F(MetaDataTest, WritingToAFileReplacesItOnlyWhenDone) {
  const std::string target = dir_.File("written.jpg");
  // Three placeholder bytes let the test see whether the target has been replaced yet.
  pixova_test::WriteFileBytes(target, {1, 2, 3});
  auto bitmap = std::make_shared<BitmapData>(32, 16, Format24bppRgb);
  {
    auto writer = MetaData::CreateWrite(FileFormatJpeg, target.c_str());
    MetaDataItem frame(ItemFrame);
    frame.Set(bitmap);
    writer->SetItem(frame);
    // The target still holds the three old bytes after SetItem. It is replaced only when the
    // writer is destroyed at the end of this block.
    EXPECT_EQ(ReadFileBytes(target).size(), 3u);
    // A JPEG holds one frame, so a second SetItem throws MultiFrameException.
    EXPECT_THROW(writer->SetItem(frame), MultiFrameException);
  }
  const auto reader = MetaData::CreateRead(target.c_str());
  MetaDataItem width(ItemWidth);
  reader->GetItem(width);
  EXPECT_EQ(width.Get<int>(), 32);

  const std::string nothing = dir_.File("nothing.jpg");
  // A writer destroyed with no frame set creates no file.
  MetaData::CreateWrite(FileFormatJpeg, nothing.c_str());
  EXPECT_FALSE(std::filesystem::exists(nothing));
}

}  // namespace
}  // namespace Pixova
