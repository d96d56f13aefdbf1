/*
 * Checks the lossless JPEG transform against the libjpeg command-line tools. Each test builds a
 * source JPEG with convert and cjpeg in a temporary folder, runs the transform from file stream to
 * file stream, and compares djpeg's decoded pixels of the result with those of jpegtran's output
 * for the same operation. Metadata is read back with exiftool and by walking the result's marker
 * segments. The argument and damage checks expect the library's own exception types. Each tool has
 * to run with a zero exit status, because test::Run gives none for a failing command and the
 * expectations fail on that.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "platform/com/FileStream.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using test::Bytes;

// jpegtran's options for each flip-and-rotate code.
const char* const kJpegtranOptions[] = {
    "",           "-rotate 90",     "-rotate 180", "-rotate 270", "-flip horizontal",
    "-transpose", "-flip vertical", "-transverse"};

// Holds a LibraryScope for as long as the test runs, plus one temporary folder that every made,
// transformed and decoded file goes into. counter_ gives each output a fresh name, so several
// results in one test can sit side by side.
class LosslessJpegTransformTest : public ::testing::Test {
 protected:
  // A photo-like JPEG made by cjpeg with the given options.
  std::filesystem::path MakeJpeg(const std::string& name, int width, int height,
                                 const std::string& cjpegOptions) {
    // convert's -seed fixes the plasma, so every run makes the same pixels, and a PPM is what
    // cjpeg reads.
    const auto ppm = dir_.Path() / (name + ".ppm");
    const auto jpg = dir_.Path() / (name + ".jpg");
    EXPECT_TRUE(test::Run("convert -seed 3 -size " + std::to_string(width) + "x" +
                          std::to_string(height) + " plasma:fuchsia-teal " + Quote(ppm)));
    EXPECT_TRUE(
        test::Run("cjpeg -quality 85 " + cjpegOptions + " " + Quote(ppm) + " > " + Quote(jpg)));
    return jpg;
  }

  // Runs one transform from file to file and returns the output's path. The crop rectangle is set
  // in every mode and defaults to a value-initialized one. Exceptions from Open or ApplyTransform
  // reach the caller, and the refusal tests rely on that.
  std::filesystem::path Apply(const std::filesystem::path& source, std::int32_t mode,
                              std::int32_t code, LosslessJpegTransform::Rectangle crop = {}) {
    const auto out = dir_.Path() / ("out-" + std::to_string(counter_++) + ".jpg");
    auto input = com::FileStream::Open(source.string(), com::FileStream::Mode::Read);
    auto output = com::FileStream::Open(out.string(), com::FileStream::Mode::Create);
    LosslessJpegTransform transform;
    transform.Open(input.Get());
    transform.SetMode(mode);
    transform.SetFlipRotate(code);
    transform.SetCropRectangle(crop);
    transform.ApplyTransform(output.Get());
    return out;
  }

  // The decoded pixels, as djpeg writes them.
  Bytes Pixels(const std::filesystem::path& jpeg) {
    // Every call reuses this one name, so its bytes are read before the next call overwrites them.
    const auto ppm = dir_.Path() / "pixels.pnm";
    // -dct int fixes the inverse DCT, so the result and jpegtran's output are decoded the same
    // way. A failed decode gives empty bytes and skips the size check.
    if (!test::Run("djpeg -dct int -outfile " + Quote(ppm) + " " + Quote(jpeg))) return {};
    Bytes pixels = pixova_test::ReadFileBytes(ppm);
    EXPECT_GT(pixels.size(), 100u);
    return pixels;
  }

  Bytes Jpegtran(const std::filesystem::path& source, const std::string& options) {
    const auto out = dir_.Path() / ("jpegtran-" + std::to_string(counter_++) + ".jpg");
    EXPECT_TRUE(test::Run("jpegtran " + options + " " + Quote(source) + " > " + Quote(out)));
    return Pixels(out);
  }

  LibraryScope library_;
  pixova_test::TempDir dir_;
  int counter_ = 0;
};

// Each size is a whole number of MCUs for its sampling: 64x48 and 16x16 for 2x2, 48x32 and 16x8
// for 2x1, 8x8 for the rest. So there are no partial edge blocks, and jpegtran with -trim checks
// all eight codes.
TEST_F(LosslessJpegTransformTest, EightCodesMatchJpegtranOnAlignedImages) {
  const struct {
    const char* name;
    int width, height;
    const char* options;
  } images[] = {{"yuv420", 64, 48, "-sample 2x2"},
                {"yuv422", 48, 32, "-sample 2x1"},
                {"yuv444", 40, 24, "-sample 1x1"},
                {"gray", 32, 16, "-grayscale"}};
  for (const auto& image : images) {
    const auto source = MakeJpeg(image.name, image.width, image.height, image.options);
    for (int code = 0; code < 8; ++code) {
      SCOPED_TRACE(std::string(image.name) + " code " + std::to_string(code));
      const auto out = Apply(source, LosslessJpegTransform::kModeFlipRotate, code);
      // code indexes kJpegtranOptions, so that table's order has to follow the transform's codes.
      EXPECT_EQ(Pixels(out), Jpegtran(source, std::string(kJpegtranOptions[code]) + " -trim"));
    }
  }
}

TEST_F(LosslessJpegTransformTest, PartialEdgeBlocksStayAsJpegtranLeavesThemWithoutTrimming) {
  // 61x45 with 2x2 sampling leaves partial MCUs on the right and bottom, and jpegtran without
  // -trim keeps them.
  const auto source = MakeJpeg("odd", 61, 45, "-sample 2x2");
  for (int code = 1; code < 8; ++code) {
    SCOPED_TRACE(code);
    const auto out = Apply(source, LosslessJpegTransform::kModeFlipRotate, code);
    EXPECT_EQ(Pixels(out), Jpegtran(source, kJpegtranOptions[code]));
    // In the options table, codes 1, 3, 5 and 7 are rotate 90, rotate 270, transpose and
    // transverse, the ones that swap the axes.
    const bool turns = code == 1 || code == 3 || code == 5 || code == 7;
    EXPECT_EQ(test::Run("exiftool -s3 -ImageSize " + Quote(out)), turns ? "45x61" : "61x45");
  }
}

TEST_F(LosslessJpegTransformTest, CropMovesTheCornerToTheSamplingGrid) {
  const auto source = MakeJpeg("crop", 80, 64, "-sample 2x2");
  // (20, 18)-(49, 37) starts at (16, 16) and grows by 4 and 2.
  const auto out = Apply(source, LosslessJpegTransform::kModeCrop, 0, {20, 18, 49, 37});
  // 34 is 49 - 16 + 1 and 22 is 37 - 16 + 1: the right and bottom bounds are inclusive and stay
  // where asked.
  EXPECT_EQ(test::Run("exiftool -s3 -ImageSize " + Quote(out)), "34x22");
  EXPECT_EQ(Pixels(out), Jpegtran(source, "-crop 34x22+16+16"));
  // Copy.
  EXPECT_EQ(Pixels(Apply(source, LosslessJpegTransform::kModeNone, 0)), Pixels(source));

  // With inclusive bounds on an 80x64 image, these are a negative left, a right of 80 past column
  // 79, a right and bottom past both edges, and a right that comes before the left.
  for (const LosslessJpegTransform::Rectangle bad :
       {LosslessJpegTransform::Rectangle{-1, 0, 10, 10},
        {0, 0, 80, 10},
        {70, 60, 80, 64},
        {10, 10, 5, 20}}) {
    EXPECT_THROW(Apply(source, LosslessJpegTransform::kModeCrop, 0, bad),
                 ArgumentOutOfRangeException);
  }
}

// The source gets EXIF Make and Orientation, IPTC keywords, a comment and an XMP title, plus an
// ICC profile when the shared sample exists. After a 90-degree turn the EXIF, the keywords and the
// profile are still there, and the comment and title are gone.
TEST_F(LosslessJpegTransformTest, KeepsExifIptcAndProfileOnceAndDropsComments) {
  const auto source = MakeJpeg("markers", 64, 48, "-sample 2x2");
  std::string profileOption;
  const auto profileSample = test::TestData("jpeg/icc_profile_big.jpg");
  const auto icc = dir_.Path() / "profile.icc";
  // Without the shared sample images, the profile checks are skipped rather than failed.
  if (profileSample) {
    ASSERT_TRUE(
        test::Run("exiftool -b -ICC_Profile " + Quote(*profileSample) + " > " + Quote(icc)));
    profileOption = " '-ICC_Profile<=" + icc.string() + "'";
  }
  ASSERT_TRUE(
      test::Run("exiftool -q -overwrite_original -Make=Lossless -Orientation#=6 "
                "-Keywords=one -Keywords=two -Comment=dropme -XMP:Title=gone" +
                profileOption + " " + Quote(source)));

  const auto out = Apply(source, LosslessJpegTransform::kModeFlipRotate, 1);
  EXPECT_EQ(test::Run("exiftool -s3 -Make " + Quote(out)), "Lossless");
  EXPECT_EQ(test::Run("exiftool -s3 -n -Orientation " + Quote(out)), "6");  // as parsed
  EXPECT_EQ(test::Run("exiftool -s3 -sep , -Keywords " + Quote(out)), "one,two");
  EXPECT_EQ(test::Run("exiftool -s3 -Comment " + Quote(out)), "");
  EXPECT_EQ(test::Run("exiftool -s3 -XMP:Title " + Quote(out)), "");
  const Bytes written = pixova_test::ReadFileBytes(out);
  // XMP would also sit in an APP1, so a single 0xE1 means the EXIF is kept once and the XMP is
  // gone. 0xED carries the IPTC and 0xFE is the comment marker.
  EXPECT_EQ(test::MarkerPayloads(written, 0xE1).size(), 1u);
  EXPECT_EQ(test::MarkerPayloads(written, 0xED).size(), 1u);
  EXPECT_TRUE(test::MarkerPayloads(written, 0xFE).empty());
  if (profileSample) {
    const auto copied = dir_.Path() / "copied.icc";
    ASSERT_TRUE(test::Run("exiftool -b -ICC_Profile " + Quote(out) + " > " + Quote(copied)));
    EXPECT_EQ(pixova_test::ReadFileBytes(copied), pixova_test::ReadFileBytes(icc));
    EXPECT_EQ(test::MarkerPayloads(written, 0xE2).size(), 7u);  // 399,788 bytes in 65,519 pieces
  }
  EXPECT_EQ(Pixels(out), Jpegtran(source, "-rotate 90"));
}

// Open(nullptr) has to throw before anything is opened, since the next ApplyTransform still
// expects the transform to be uninitialized.
TEST_F(LosslessJpegTransformTest, RefusesBadArgumentsAndDamagedFiles) {
  LosslessJpegTransform transform;
  EXPECT_THROW(transform.Open(nullptr), ArgumentNullPointerException);
  auto sink = com::MakeObject<com::MemoryStream>();
  EXPECT_THROW(transform.ApplyTransform(sink.Get()), NotInitializedException);
  EXPECT_THROW(transform.ApplyTransform(nullptr), ArgumentNullPointerException);
  // -1 and 8 lie just outside the codes 0 to 7 that the options table covers.
  for (int bad : {-1, 8}) {
    try {
      transform.SetFlipRotate(bad);
      ADD_FAILURE();
    } catch (const ArgumentException& e) {
      // The message is matched as a substring, so other text in it may change.
      EXPECT_NE(e.Message().find(u"Specified flip and rotate mode is not supported."),
                std::u16string::npos);
    }
  }
  try {
    transform.SetMode(3);
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_NE(e.Message().find(u"Specified transform mode is not supported."),
              std::u16string::npos);
  }

  const Bytes jpeg = pixova_test::ReadFileBytes(MakeJpeg("damaged", 32, 32, "-sample 2x2"));
  // The test expects Open itself to report each of these short prefixes as corrupted, down to an
  // empty file.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{100}}) {
    const auto path = dir_.Path() / "cut.jpg";
    pixova_test::WriteFileBytes(
        path, Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto input = com::FileStream::Open(path.string(), com::FileStream::Mode::Read);
    EXPECT_THROW(transform.Open(input.Get()), MediaCorruptedException) << cut;
  }
  // A file cut inside its data is finished by libjpeg's end-of-data handling.
  const auto path = dir_.Path() / "short.jpg";
  // Dropping the last 200 bytes removes the end marker and part of the coded data, yet the
  // transform has to finish.
  pixova_test::WriteFileBytes(path, Bytes(jpeg.begin(), jpeg.end() - 200));
  EXPECT_NO_THROW(Apply(path, LosslessJpegTransform::kModeFlipRotate, 2));
}

}  // namespace
}  // namespace Pixova
