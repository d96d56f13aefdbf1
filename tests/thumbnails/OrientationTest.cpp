/*
 * Checks that thumbnails and previews of photos come out upright whatever EXIF orientation the
 * file carries, and that the visitor's angle is applied after that. The fixture skips the whole
 * suite when the sample folder or a fixture tool is missing, builds ThumbnailRequest values, and
 * turns files into decoded bitmaps through either the upload path (a JPEG stream) or the file-list
 * path (raw 32-bit pixels). Most checks compare two decoded pictures with MeanDifference against
 * kJpegNoise, the reference being the orientation-1 sample scaled the same way and turned by Turn
 * with the codes defined below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/PictureCompare.h"
#include "thumbnails/Thumbnailer.h"

// Photos are shown upright by their EXIF orientation and then turned by the visitor's angle.
// The samples are one landscape and one portrait photo stored in each of the eight
// orientations (tagged 1-8, and 0 for a meaningless tag), each showing the same picture.

namespace thumbnails {
namespace {

namespace fs = std::filesystem;
using pixova_test::DecodeRgb;
using pixova_test::kJpegNoise;
using pixova_test::MeanDifference;
using pixova_test::Quote;
using pixova_test::RunCommand;
using pixova_test::StreamBytes;
using pixova_test::Turn;

// Flip-and-rotate codes of the turns the tests expect.
constexpr std::int32_t kQuarterTurn = 1;
constexpr std::int32_t kHalfTurn = 2;
constexpr std::int32_t kMirror = 4;

// Maps a visitor's angle to a Turn code on the same scale as kQuarterTurn and kHalfTurn: 0 gives
// 0, 90 gives 1, 180 gives 2 and 270 gives 3; integer division drops any remainder.
std::int32_t AngleCode(std::int32_t angle) {
  return angle / 90;
}

// Narrows the bitmap's unsigned width and height into the signed ImageSize the thumbnailer
// reports, so the two can be compared with EXPECT_EQ.
ImageSize SizeOf(const Pixova::BitmapData& bitmap) {
  return {static_cast<std::int32_t>(bitmap.GetWidth()),
          static_cast<std::int32_t>(bitmap.GetHeight())};
}

std::string SizeText(ImageSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

class OrientationTest : public ::testing::Test {
 protected:
  // Runs once before the suite; a GTEST_SKIP here skips every test in it, so no test below needs
  // its own check for the samples or for exiftool, jpegtran and convert.
  static void SetUpTestSuite() {
    if (pixova_test::TestDataDir("exif-orientation").empty()) {
      GTEST_SKIP() << "the orientation samples are not there";
    }
    for (const char* tool : {"exiftool", "jpegtran", "convert"}) {
      if (!pixova_test::HaveTool(tool)) GTEST_SKIP() << tool << " makes the fixtures";
    }
  }

  static std::string Sample(const std::string& series, int orientation) {
    return pixova_test::TestDataDir("exif-orientation") + "/" + series + "_" +
           std::to_string(orientation) + ".jpg";
  }

  // A copy of a sample in the test's folder, changed by an exiftool argument list.
  fs::path Retagged(const std::string& sample, const std::string& name,
                    const std::string& exiftoolArguments) {
    // EXPECT rather than ASSERT because the helper returns a value; on a failed exiftool run the
    // test is marked failed and goes on with a path that may not exist. The arguments are pasted
    // in as they are, so callers quote anything holding spaces or shell characters.
    const fs::path copy = dir_.Path() / name;
    EXPECT_EQ(pixova_test::Run("exiftool -q -o " + Quote(copy.string()) + " " + exiftoolArguments +
                               " " + Quote(sample)),
              0);
    return copy;
  }

  // Only fit mode, box, angle and EXIF copying vary between calls; the quality is fixed at 90 so
  // that every reference and every subject are encoded alike and differ by no more than JPEG
  // noise.
  static ThumbnailRequest Request(std::int32_t fitMode, ImageSize box, std::int32_t angle,
                                  bool copyExif = false) {
    ThumbnailRequest request;
    request.fitMode = fitMode;
    request.box = box;
    request.angle = angle;
    request.keepExif = copyExif;
    request.jpegQuality = 90;
    return request;
  }

  // An upload thumbnail made in process, decoded.
  std::unique_ptr<Pixova::BitmapData> UploadPicture(const fs::path& file, std::int32_t fitMode,
                                                    ImageSize box, std::int32_t angle,
                                                    ImageSize& result) {
    // Writes the thumbnailer's reported size into `result` so callers can check it apart from the
    // decoded pixels, whose size comes from the JPEG itself.
    const ThumbnailJpeg jpeg = Thumbnailer::GetThumbnailForEverythingAsStream(
        shell::Pidl::FromPath(file), Request(fitMode, box, angle));
    result = jpeg.size;
    return DecodeRgb(StreamBytes(*jpeg.stream));
  }

  // The picture the file lists show.
  std::unique_ptr<Pixova::BitmapData> Preview(const fs::path& file, ImageSize box) {
    // Always asks for angle 0 with FitModeFit: the file list shows the photo upright but never
    // applies the visitor's turn.
    const ThumbnailPixels preview =
        Thumbnailer::GetThumbnailFromPidl(shell::Pidl::FromPath(file), Request(FitModeFit, box, 0));
    const ImageSize result = preview.size;
    const std::vector<std::uint8_t>& pixels = preview.pixels;
    auto bitmap =
        std::make_unique<Pixova::BitmapData>(result.width, result.height, Pixova::Format32bppArgb);
    // The pixels are read as tightly packed rows of four bytes per pixel, with no padding; each
    // row is copied into the bitmap's own scanline, whose layout may differ.
    const std::size_t rowBytes = std::size_t(result.width) * 4;
    for (std::int32_t y = 0; y < result.height; ++y) {
      std::memcpy(bitmap->GetScanlineRef(y), pixels.data() + y * rowBytes, rowBytes);
    }
    return bitmap;
  }

  Pixova::LibraryScope library_;
  testsupport::TempFolder dir_;
};

TEST_F(OrientationTest, PixovaThumbnailOfEverySampleIsUprightAndItsCopiedExifSaysSo) {
  // The samples carry no EXIF pixel dimensions; the copies get the stored ones, so that the
  // thumbnail's EXIF has size fields to correct.
  const fs::path samples = dir_.Path() / "samples";
  fs::create_directories(samples);
  // Copies every sample into `samples`, filling ExifImageWidth and ExifImageHeight from the stored
  // JPEG size, so a copy whose orientation swaps the sides has EXIF dimensions that disagree with
  // the upright ones.
  ASSERT_EQ(pixova_test::Run("exiftool -q -o " + Quote(samples.string() + "/") +
                             " '-ExifImageWidth<ImageWidth' '-ExifImageHeight<ImageHeight' " +
                             Quote(pixova_test::TestDataDir("exif-orientation")) + " -ext jpg"),
            0);
  const std::string program = Quote(pixova_test::PixovaProgram()) + " thumbnail ";
  for (const std::string series : {"Landscape", "Portrait"}) {
    // Runs the pixova command-line tool on one copied sample with a 160 x 160 box and EXIF
    // copying; what it prints, expected to be the size as "W x H" on one line, lands in `printed`,
    // and the output path is returned.
    const auto thumbnail = [&](int orientation, std::string* printed) {
      const std::string file =
          (samples / (series + "_" + std::to_string(orientation) + ".jpg")).string();
      const std::string out = dir_.File(series + std::to_string(orientation) + "-thumb.jpg");
      int status = -1;
      *printed = RunCommand(program + Quote(file) + " " + Quote(out) + " --box 160x160 --copy-exif",
                            &status);
      EXPECT_EQ(status, 0) << file;
      return out;
    };
    std::string printed;
    // Orientation 1 is stored upright, so its thumbnail is the reference that every orientation
    // from 1 to 8 must match in printed size, pixels and tags.
    const std::string uprightFile = thumbnail(1, &printed);
    const auto upright = DecodeRgb(uprightFile);
    const ImageSize size = SizeOf(*upright);
    EXPECT_EQ(printed, SizeText(size) + "\n");
    EXPECT_EQ(std::max(size.width, size.height), 160);
    EXPECT_EQ(size.width > size.height, series == "Landscape");
    // The bound tells an upright thumbnail from a mirrored one.
    ASSERT_GT(MeanDifference(*upright, *Turn(*upright, kMirror)), 2 * kJpegNoise);

    // After the turn, the copied EXIF must say orientation 1 and give the upright thumbnail's own
    // width and height, in that order, each on its own line.
    const std::string expectedTags =
        "1\n" + std::to_string(size.width) + "\n" + std::to_string(size.height) + "\n";
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const std::string out = thumbnail(orientation, &printed);
      const auto picture = DecodeRgb(out);
      EXPECT_EQ(printed, SizeText(size) + "\n") << series << " " << orientation;
      EXPECT_LE(MeanDifference(*picture, *upright), kJpegNoise) << series << " " << orientation;
      EXPECT_EQ(
          RunCommand("exiftool -s3 -n -Orientation -ExifImageWidth -ExifImageHeight " + Quote(out)),
          expectedTags)
          << series << " " << orientation;
    }
  }
}

TEST_F(OrientationTest, TheVisitorsAngleTurnsTheUprightPhoto) {
  const fs::path sideways = Sample("Landscape", 6);
  const fs::path upright = Sample("Landscape", 1);
  struct AngleCase {
    std::int32_t angle;
    std::int32_t fitMode;
    ImageSize box;
    ImageSize expected;  // the upright photo is 1800 x 1200
  };
  // Each expected size is the stored 1200 x 1800 photo turned by its orientation, then by the
  // angle, then fitted: at 0 the 1800 x 1200 result in 160 x 160 gives 160 x 106.67, kept as 106;
  // at 90 it is 1200 x 1800, and FitModeWidth 150 scales by 150/1200 to 150 x 225, ignoring the
  // box's height.
  const AngleCase cases[] = {
      {0, FitModeFit, {160, 160}, {160, 106}},    {90, FitModeFit, {160, 160}, {106, 160}},
      {180, FitModeWidth, {200, 10}, {200, 133}}, {270, FitModeHeight, {10, 200}, {133, 200}},
      {90, FitModeWidth, {150, 10}, {150, 225}},
  };
  for (const AngleCase& c : cases) {
    ImageSize result;
    const auto picture = UploadPicture(sideways, c.fitMode, c.box, c.angle, result);
    EXPECT_EQ(result, c.expected) << "angle " << c.angle;
    // The upright photo at the size it has before the visitor's turn, then turned.
    const bool swaps = c.angle == 90 || c.angle == 270;
    // The reference is the upright file scaled to the pre-turn size (for 90 with expected 106 x
    // 160 that is 160 x 106) and then turned by the same code, so only the order of orientation
    // and angle is under test.
    const ImageSize before = swaps ? ImageSize{c.expected.height, c.expected.width} : c.expected;
    ImageSize referenceSize;
    const auto reference = UploadPicture(upright, FitModeFit, before, 0, referenceSize);
    ASSERT_EQ(referenceSize, before);
    const auto turned = Turn(*reference, AngleCode(c.angle));
    EXPECT_LE(MeanDifference(*picture, *turned), kJpegNoise) << "angle " << c.angle;
    // A turned picture must also be far from its own half turn, so that a turn in the wrong
    // direction (270 where 90 was due) or, for 180, no turn at all cannot pass the comparison
    // above.
    if (c.angle != 0) {
      EXPECT_GT(MeanDifference(*picture, *Turn(*turned, kHalfTurn)), 2 * kJpegNoise);
    }
  }

  // The file lists' preview too.
  const auto preview = Preview(sideways, {96, 96});
  // The preview fits the upright 1800 x 1200 into 96 x 96 as 96 x 64, the same as the upright
  // sample's preview.
  EXPECT_EQ(SizeOf(*preview), (ImageSize{96, 64}));
  EXPECT_LE(MeanDifference(*preview, *Preview(upright, {96, 96})), kJpegNoise);
}

TEST_F(OrientationTest, FilesWithoutAUsableOrientationAreShownAsStored) {
  // Landscape_3 is stored upside down.
  const std::string upsideDown = Sample("Landscape", 3);
  std::vector<std::uint8_t> wrongType = pixova_test::ReadFileBytes(upsideDown);
  // Its Orientation entry (big-endian: tag 274, SHORT, one value, 3) rewritten as a LONG 3.
  const std::vector<std::uint8_t> entry{0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
                                        0x00, 0x01, 0x00, 0x03, 0x00, 0x00};
  // Finds the first twelve bytes equal to the entry; the assertion stops the test if the sample
  // holds no such entry in this byte order. The replacement has the same length, so every offset
  // in the file stays valid.
  const auto at = std::search(wrongType.begin(), wrongType.end(), entry.begin(), entry.end());
  ASSERT_NE(at, wrongType.end());
  const std::vector<std::uint8_t> asLong{0x01, 0x12, 0x00, 0x04, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x00, 0x00, 0x03};
  std::copy(asLong.begin(), asLong.end(), at);
  const fs::path wrongTypeFile = dir_.Path() / "long.jpg";
  pixova_test::WriteFileBytes(wrongTypeFile.string(), wrongType);

  ImageSize size;
  const auto upright = UploadPicture(Sample("Landscape", 1), FitModeFit, {160, 160}, 0, size);
  struct StoredCase {
    fs::path file;
    std::int32_t storedTurn;  // how the stored picture lies
  };
  // The first four files carry no usable Orientation (stripped, 0, 9, or the wrong type) and must
  // be shown as their pixels lie, upside down; Landscape_0 has a meaningless tag too, but its
  // pixels are stored upright, so its stored turn is 0.
  const StoredCase cases[] = {
      {Retagged(upsideDown, "none.jpg", "-all="), kHalfTurn},
      {Retagged(upsideDown, "zero.jpg", "-n -Orientation=0"), kHalfTurn},
      {Retagged(upsideDown, "nine.jpg", "-n -Orientation=9"), kHalfTurn},
      {wrongTypeFile, kHalfTurn},
      {Sample("Landscape", 0), 0},
  };
  for (const StoredCase& c : cases) {
    ImageSize result;
    const auto picture = UploadPicture(c.file, FitModeFit, {160, 160}, 0, result);
    // A half turn keeps a landscape picture's shape, so every case has the upright sample's fitted
    // size.
    EXPECT_EQ(result, size) << c.file;
    EXPECT_LE(MeanDifference(*picture, *Turn(*upright, c.storedTurn)), kJpegNoise) << c.file;
    // The visitor's angle still turns it.
    const auto turned = UploadPicture(c.file, FitModeFit, {160, 160}, 90, result);
    // The 90-degree turn goes on top of the picture as stored, not on top of a corrected one.
    EXPECT_LE(MeanDifference(*turned, *Turn(*Turn(*upright, c.storedTurn), kQuarterTurn)),
              kJpegNoise)
        << c.file;
  }
}

TEST_F(OrientationTest, TiffPhotosAreTurnedByTheirOrientationTag) {
  if (!pixova_test::HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp makes the YCbCr file";
  // ImageMagick keeps the pixels as stored and the tag; tiffcp recodes them as JPEG in YCbCr,
  // which libtiff reads through its RGBA interface.
  const std::string rgb = dir_.File("upside-down.tif");
  const std::string ycbcr = dir_.File("upside-down-ycbcr.tif");
  // LZW keeps the stored pixels and the Orientation 3 tag as they are; the tiffcp copy carries
  // JPEG-coded YCbCr data, which the assertion below confirms with Orientation 3 and
  // PhotometricInterpretation 6.
  ASSERT_EQ(
      pixova_test::Run("convert " + Quote(Sample("Landscape", 3)) + " -compress LZW " + Quote(rgb)),
      0);
  ASSERT_EQ(pixova_test::Run("tiffcp -c jpeg " + Quote(rgb) + " " + Quote(ycbcr)), 0);
  ASSERT_EQ(RunCommand("exiftool -s3 -n -Orientation -PhotometricInterpretation " + Quote(ycbcr)),
            "3\n6\n");
  ImageSize size;
  const auto upright = UploadPicture(Sample("Landscape", 1), FitModeFit, {160, 160}, 0, size);
  for (const std::string& file : {rgb, ycbcr}) {
    ImageSize result;
    const auto picture = UploadPicture(file, FitModeFit, {160, 160}, 0, result);
    EXPECT_EQ(result, size) << file;
    EXPECT_LE(MeanDifference(*picture, *upright), kJpegNoise) << file;
  }
}

TEST_F(OrientationTest, ActualSizeWithAnAngleEqualsJpegtranApplyingBothTurns) {
  const std::string sideways = Sample("Landscape", 6);
  // With FitModeActualSize and no angle the file is passed through byte for byte, and the reported
  // size is the stored 1200 x 1800, not the upright one.
  const ThumbnailJpeg same = Thumbnailer::GetThumbnailForEverythingAsStream(
      shell::Pidl::FromPath(sideways), Request(FitModeActualSize, {96, 96}, 0));
  EXPECT_EQ(StreamBytes(*same.stream), pixova_test::ReadFileBytes(sideways));
  EXPECT_EQ(same.size, (ImageSize{1200, 1800}));

  struct LosslessCase {
    int orientation;
    std::int32_t angle;
    const char* jpegtran;  // the one lossless turn that does both
    ImageSize expected;
  };
  // For orientation 6 with 270 the two turns cancel, so jpegtran only copies and the size stays
  // the stored 1200 x 1800; every other case swaps or keeps the sides by the one turn listed.
  const LosslessCase cases[] = {
      {6, 90, "-rotate 180", {1200, 1800}},
      {6, 180, "-rotate 270", {1800, 1200}},
      {6, 270, "", {1200, 1800}},
      {3, 90, "-rotate 270", {1200, 1800}},
      {5, 90, "-flip horizontal", {1200, 1800}},
      {7, 90, "-flip vertical", {1200, 1800}},
  };
  for (const LosslessCase& c : cases) {
    const std::string sample = Sample("Landscape", c.orientation);
    const std::string name = std::to_string(c.orientation) + "-" + std::to_string(c.angle);
    const auto [stream, result] = Thumbnailer::GetThumbnailForEverythingAsStream(
        shell::Pidl::FromPath(sample), Request(FitModeActualSize, {96, 96}, c.angle));
    EXPECT_EQ(result, c.expected) << name;
    const std::string ours = dir_.File(name + "-ours.jpg");
    pixova_test::WriteFileBytes(ours, StreamBytes(*stream));
    const std::string theirs = dir_.File(name + "-jpegtran.jpg");
    ASSERT_EQ(pixova_test::Run("jpegtran -copy all " + std::string(c.jpegtran) + " -outfile " +
                               Quote(theirs) + " " + Quote(sample)),
              0);
    // SamePixels demands exact equality, which holds only if both turns were made losslessly on
    // the coded data rather than by decoding and re-encoding.
    EXPECT_TRUE(pixova_test::SamePixels(*DecodeRgb(ours), *DecodeRgb(theirs))) << name;
    EXPECT_EQ(
        RunCommand("exiftool -s3 -n -Orientation -ImageWidth -ImageHeight " + Quote(ours)),
        "1\n" + std::to_string(c.expected.width) + "\n" + std::to_string(c.expected.height) + "\n")
        << name;
  }
}

TEST_F(OrientationTest, EmbeddedThumbnailsAreTurnedAndJudgedByTheirUprightShape) {
  // Landscape_6 is stored as a 1200 x 1800 portrait; its embedded thumbnail is stored the
  // same way, in inverted colours so that a picture made from it can be told apart.
  const std::string sideways = Sample("Landscape", 6);
  const auto withThumbnail = [&](const std::string& name, const std::string& size,
                                 const std::string& moreTags = "") {
    const fs::path small = dir_.Path() / ("small-" + name);
    // The trailing "!" makes convert take the size exactly, whatever the aspect ratio, so "96x160"
    // below yields a shape unlike the photo's; -negate inverts the colours.
    EXPECT_EQ(pixova_test::Run("convert " + Quote(sideways) + " -resize " + size +
                               "! -negate -quality 95 " + Quote(small.string())),
              0);
    // exiftool's "<=" reads the tag's value from the named file, embedding `small` as the
    // thumbnail; `moreTags` is appended unquoted and must begin with a space.
    return Retagged(sideways, name, Quote("-ThumbnailImage<=" + small.string()) + moreTags);
  };
  const fs::path photo = withThumbnail("embedded.jpg", "107x160");
  const auto upright = Preview(Sample("Landscape", 1), {96, 96});
  const auto inverted = pixova_test::ToRgb(*upright);
  // Inverts the RGB copy byte by byte, three bytes per pixel, giving what a preview made from the
  // negated embedded thumbnail should look like; the assertion below checks the two are far apart,
  // so a match tells which source was used.
  for (std::uint32_t y = 0; y < inverted->GetHeight(); ++y) {
    std::uint8_t* row = inverted->GetScanlineRef(y);
    for (std::uint32_t i = 0; i < inverted->GetWidth() * 3; ++i) row[i] = 255 - row[i];
  }
  ASSERT_GT(MeanDifference(*upright, *inverted), 2 * kJpegNoise);

  // Matching the inverted reference shows the preview came from the embedded thumbnail, turned
  // upright from 107 x 160 and scaled to 96 x 64.
  const auto preview = Preview(photo, {96, 96});
  EXPECT_EQ(SizeOf(*preview), (ImageSize{96, 64}));
  EXPECT_LE(MeanDifference(*preview, *inverted), kJpegNoise);

  // Copied into an upload thumbnail, the embedded thumbnail is upright like the pixels.
  const auto [stream, result] = Thumbnailer::GetThumbnailForEverythingAsStream(
      shell::Pidl::FromPath(photo), Request(FitModeFit, {640, 640}, 0, true));
  // The upright 1800 x 1200 fitted into 640 x 640 gives 640 x 426.67, kept as 426.
  EXPECT_EQ(result, (ImageSize{640, 426}));
  const std::string out = dir_.File("copied.jpg");
  pixova_test::WriteFileBytes(out, StreamBytes(*stream));
  const std::string small = dir_.File("copied-small.jpg");
  ASSERT_EQ(pixova_test::Run("exiftool -b -ThumbnailImage " + Quote(out) + " > " + Quote(small)),
            0);
  const auto copied = DecodeRgb(small);
  // The embedded 107 x 160 was turned with the photo, so it comes out 160 x 107.
  EXPECT_EQ(SizeOf(*copied), (ImageSize{160, 107}));

  // Turned losslessly by both turns, a file's EXIF describes the turned picture: a quarter
  // turn in all swaps the EXIF pixel dimensions and turns the embedded thumbnail.
  const fs::path sized =
      withThumbnail("sized.jpg", "107x160", " -ExifImageWidth=1200 -ExifImageHeight=1800");
  const ThumbnailJpeg turned = Thumbnailer::GetThumbnailForEverythingAsStream(
      shell::Pidl::FromPath(sized), Request(FitModeActualSize, {96, 96}, 180));
  // Orientation 6 plus the visitor's 180 is a three-quarter turn in all, so the stored 1200 x 1800
  // comes out 1800 x 1200, and below, the EXIF dimensions and the embedded thumbnail swap with it.
  EXPECT_EQ(turned.size, (ImageSize{1800, 1200}));
  const std::string whole = dir_.File("turned.jpg");
  pixova_test::WriteFileBytes(whole, StreamBytes(*turned.stream));
  EXPECT_EQ(
      RunCommand("exiftool -s3 -n -Orientation -ExifImageWidth -ExifImageHeight " + Quote(whole)),
      "1\n1800\n1200\n");
  const std::string turnedSmall = dir_.File("turned-small.jpg");
  ASSERT_EQ(
      pixova_test::Run("exiftool -b -ThumbnailImage " + Quote(whole) + " > " + Quote(turnedSmall)),
      0);
  EXPECT_EQ(SizeOf(*DecodeRgb(turnedSmall)), (ImageSize{160, 107}));

  // 96 x 160 has nearly the stored shape (0.6 against 0.67) but upright not (1.67 against
  // 1.5): the photo itself is decoded.
  const auto narrow = Preview(withThumbnail("narrow.jpg", "96x160"), {96, 96});
  EXPECT_LE(MeanDifference(*narrow, *upright), kJpegNoise);
}

}  // namespace
}  // namespace thumbnails
