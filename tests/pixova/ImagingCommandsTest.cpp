/*
 * Runs the pixova program as a child process on generated JPEGs and checks its rotate, replace,
 * exif and thumbnail commands against jpegtran, djpeg and exiftool. Each test builds a fixture
 * photo in a temporary folder and calls the program through Pixova(). It then inspects the results
 * either by decoding pixels with djpeg or by reading tags back with Exiftool(). Status 0 means
 * success; the tests expect 2 for malformed arguments and 1 for inputs that fail once the
 * arguments are accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/pixova/support/ImageFiles.h"

namespace {

using pixova_test::Quote;
using pixova_test::RunCommand;
using testsupport::TempFolder;

// Exit status and standard output of one program run; status stays -1 unless RunCommand sets it.
struct Result {
  int status = -1;
  std::string out;
};

// Builds the command line from the quoted program path and the caller's arguments and discards
// standard error, so only standard output lands in out.
Result Pixova(const std::string& arguments) {
  Result result;
  result.out = RunCommand(Quote(pixova_test::PixovaProgram()) + " " + arguments + " 2>/dev/null",
                          &result.status);
  return result;
}

// -s3 makes exiftool print bare values; trailing newlines are stripped so one value compares equal
// to a plain string and a missing tag to "".
std::string Exiftool(const std::string& arguments) {
  std::string out = RunCommand("exiftool -s3 " + arguments);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Splits text at newlines; a final newline adds no empty line, so program output can be compared
// line by line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ImagingCommandsTest : public ::testing::Test {
 protected:
  // A 64 x 48 photo-like JPEG (4:2:0, so aligned to its 16 x 16 blocks) with EXIF and IPTC.
  void SetUp() override {
    jpeg_ = dir_.File("photo.jpg");
    // A fixed seed makes the plasma picture the same on every run; it goes through a PPM because
    // that is what cjpeg reads.
    ASSERT_EQ(pixova_test::Run("convert -seed 2 -size 64x48 plasma:red-navy " +
                               Quote(dir_.File("photo.ppm"))),
              0);
    ASSERT_EQ(pixova_test::Run("cjpeg -sample 2x2 -outfile " + Quote(jpeg_) + " " +
                               Quote(dir_.File("photo.ppm"))),
              0);
    // Writes the tags later checks read back: the text tags must survive every transform, and the
    // numeric Orientation and Flash values are the ones the exif test expects printed as "rotate
    // 90" and "flash fired".
    ASSERT_EQ(pixova_test::Run("exiftool -q -overwrite_original -Make=Pixcam -Orientation#=6 "
                               "-EXIF:Flash#=25 -ExifImageWidth=64 -Keywords=sea " +
                               Quote(jpeg_)),
              0);
  }

  // Compares decoded pixels rather than file bytes, since the files carry metadata that may
  // differ; the size check stops two failed decodes from comparing equal as empty strings.
  std::string Pixels(const std::string& jpeg) {
    const std::string ppm = dir_.File("pixels.ppm");
    EXPECT_EQ(pixova_test::Run("djpeg -outfile " + Quote(ppm) + " " + Quote(jpeg)), 0);
    const auto bytes = pixova_test::ReadFileBytes(ppm);
    EXPECT_GT(bytes.size(), 100u);
    return std::string(bytes.begin(), bytes.end());
  }

  TempFolder dir_;
  std::string jpeg_;
};

TEST_F(ImagingCommandsTest, RotateMatchesJpegtranAndKeepsMetadata) {
  const char* jpegtran[] = {
      "",           "-rotate 90",     "-rotate 180", "-rotate 270", "-flip horizontal",
      "-transpose", "-flip vertical", "-transverse"};
  // Codes 0 to 7 are each checked against the jpegtran option at the same index, and the whole
  // decoded picture must match, so a wrong transform or a lost edge shows up as a mismatch.
  for (int code = 0; code < 8; ++code) {
    const std::string out = dir_.File("rotated.jpg");
    ASSERT_EQ(
        Pixova("rotate " + Quote(jpeg_) + " " + Quote(out) + " --code " + std::to_string(code))
            .status,
        0);
    const std::string reference = dir_.File("reference.jpg");
    ASSERT_EQ(pixova_test::Run("jpegtran " + std::string(jpegtran[code]) + " -outfile " +
                               Quote(reference) + " " + Quote(jpeg_)),
              0);
    EXPECT_EQ(Pixels(out), Pixels(reference)) << code;
    EXPECT_EQ(Exiftool("-Make " + Quote(out)), "Pixcam");
    EXPECT_EQ(Exiftool("-Keywords " + Quote(out)), "sea");
  }
  // Code 8 is past the table and fails with 1; leaving out --code is a usage error with 2; a
  // missing input file fails with 1.
  EXPECT_EQ(Pixova("rotate " + Quote(jpeg_) + " " + Quote(dir_.File("x.jpg")) + " --code 8").status,
            1);
  EXPECT_EQ(Pixova("rotate " + Quote(jpeg_) + " " + Quote(dir_.File("x.jpg"))).status, 2);
  EXPECT_EQ(Pixova("rotate " + Quote(dir_.File("missing.jpg")) + " " + Quote(dir_.File("x.jpg")) +
                   " --code 1")
                .status,
            1);
}

TEST_F(ImagingCommandsTest, ReplacePutsAPictureInAsJpegtranDropDoes) {
  const std::string patch = dir_.File("patch.bmp");
  // The patch is a 32 x 16 BMP, so pixova must encode it itself before placing it.
  ASSERT_EQ(pixova_test::Run("convert -seed 5 -size 32x16 plasma:gold-green -type TrueColor BMP3:" +
                             Quote(patch)),
            0);
  // The patch coded as the photo is (cjpeg's default quality, 4:2:0), dropped in by jpegtran.
  const std::string patchJpeg = dir_.File("patch.jpg");
  const std::string reference = dir_.File("reference.jpg");
  ASSERT_EQ(pixova_test::Run("cjpeg -sample 2x2 -outfile " + Quote(patchJpeg) + " " + Quote(patch)),
            0);
  ASSERT_EQ(pixova_test::Run("jpegtran -drop +16+16 " + Quote(patchJpeg) + " -outfile " +
                             Quote(reference) + " " + Quote(jpeg_)),
            0);
  const std::string out = dir_.File("replaced.jpg");
  // (20, 20) moves to the 16 x 16 grid.
  ASSERT_EQ(
      Pixova("replace " + Quote(jpeg_) + " " + Quote(patch) + " " + Quote(out) + " --at 20,20")
          .status,
      0);
  // Equal pixels show pixova coded the patch with the same settings as cjpeg and placed it at the
  // same block corner as jpegtran's +16+16.
  EXPECT_EQ(Pixels(out), Pixels(reference));
  EXPECT_EQ(Exiftool("-Make " + Quote(out)), "Pixcam");

  // Malformed --at values (no comma, letters, three numbers) give 2; numeric ones give 1: a
  // negative x, and raw offsets that put the patch past the photo's edge (33 + 32 > 64, 33 + 16 >
  // 48).
  const struct {
    const char* at;
    int status;
  } failures[] = {{"20", 2}, {"a,b", 2}, {"1,2,3", 2}, {"-16,0", 1}, {"33,0", 1}, {"0,33", 1}};
  for (const auto& failure : failures) {
    const std::string none = dir_.File("none.jpg");
    EXPECT_EQ(Pixova("replace " + Quote(jpeg_) + " " + Quote(patch) + " " + Quote(none) + " --at " +
                     failure.at)
                  .status,
              failure.status)
        << failure.at;
    // A refused call must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(none)) << failure.at;
  }
}

TEST_F(ImagingCommandsTest, ExifPrintsFieldsWithTheLibrarysNamesAndTexts) {
  const Result all = Pixova("exif " + Quote(jpeg_));
  ASSERT_EQ(all.status, 0);
  const auto lines = Lines(all.out);
  // Names carry an Exif prefix, and values come out as text rather than the stored numbers.
  for (const char* expected : {"ExifMake=Pixcam", "ExifOrientation=rotate 90",
                               "ExifFlash=flash fired", "ExifPixelXDimension=64"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  // Names match regardless of case (exifflash finds ExifFlash), and a valid name with no value in
  // the file (ExifArtist) prints nothing rather than failing.
  const Result named = Pixova("exif " + Quote(jpeg_) + " exifflash ExifMake ExifArtist");
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(Lines(named.out),
            (std::vector<std::string>{"ExifFlash=flash fired", "ExifMake=Pixcam"}));
  // A name without the Exif prefix is refused as a usage error, as is a call with no file at all.
  EXPECT_EQ(Pixova("exif " + Quote(jpeg_) + " DateTimeOriginal").status, 2);
  EXPECT_EQ(Pixova("exif").status, 2);
}

TEST_F(ImagingCommandsTest, ThumbnailFitsTurnsAndCopiesExif) {
  const std::string big = dir_.File("big.jpg");
  ASSERT_EQ(pixova_test::Run("convert -seed 4 -size 640x480 plasma: -quality 90 " + Quote(big)), 0);
  ASSERT_EQ(pixova_test::Run("exiftool -q -overwrite_original -Make=Big -ExifImageWidth=640 "
                             "-ExifImageHeight=480 " +
                             Quote(big)),
            0);
  const std::string out = dir_.File("thumb.jpg");
  // Source is 640 x 480: a 160 box scales by 1/4 to 160 x 120, angle 90 swaps to 120 x 160, fit
  // Height 50 gives 640 * 50 / 480 = 66.67 truncated to 66, with angle 270 the turned 480 x 640
  // gives 480 * 50 / 640 = 37.5 so 37, a 1000 box does not enlarge, and ActualSize ignores the
  // box.
  const struct {
    std::string options;
    std::string size;
  } cases[] = {{"--box 160x160", "160x120"},
               {"--box 160x160 --angle 90", "120x160"},
               {"--box 100x50 --fit Width", "100x75"},
               {"--box 100x50 --fit Height", "66x50"},
               {"--box 100x50 --fit Height --angle 270", "37x50"},
               {"--box 1000x1000", "640x480"},
               {"--box 10x10 --fit ActualSize --angle 180", "640x480"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Pixova("thumbnail " + Quote(big) + " " + Quote(out) + " " + c.options).status, 0)
        << c.options;
    EXPECT_EQ(Exiftool("-ImageSize " + Quote(out)), c.size) << c.options;
  }
  // With --copy-exif the thumbnail keeps the Make tag and its EXIF size tags are rewritten to the
  // thumbnail's 160 x 120; the run after it, without the option, drops Make.
  ASSERT_EQ(Pixova("thumbnail " + Quote(big) + " " + Quote(out) +
                   " --box 160x160 --quality 60 --copy-exif --background '#102030'")
                .status,
            0);
  EXPECT_EQ(Exiftool("-Make " + Quote(out)), "Big");
  EXPECT_EQ(Exiftool("-ExifImageWidth " + Quote(out)), "160");
  EXPECT_EQ(Exiftool("-ExifImageHeight " + Quote(out)), "120");
  ASSERT_EQ(Pixova("thumbnail " + Quote(big) + " " + Quote(out) + " --box 160x160").status, 0);
  EXPECT_EQ(Exiftool("-Make " + Quote(out)), "");

  // Each gives 2: a zero or missing box dimension, an unknown fit mode, an angle of 45, quality
  // above 100, and a background not given in the # form used above.
  for (const char* bad :
       {"--box 0x10", "--box 10", "--fit Thumb --box 10x10", "--angle 45 --box 9x9",
        "--quality 101 --box 9x9", "--background pink --box 9x9"}) {
    EXPECT_EQ(Pixova("thumbnail " + Quote(big) + " " + Quote(out) + " " + bad).status, 2) << bad;
  }
  // A file the library does not decode gets its icon picture, fitted into the box.
  EXPECT_EQ(
      Pixova("thumbnail " + Quote(dir_.File("photo.ppm")) + " " + Quote(out) + " --box 9x9").status,
      0);
  EXPECT_EQ(Exiftool("-ImageSize " + Quote(out)), "9x9");
  // Unlike an undecodable file, which still yields the icon, a missing input fails with 1.
  EXPECT_EQ(Pixova("thumbnail " + Quote(dir_.File("missing.jpg")) + " " + Quote(out) + " --box 9x9")
                .status,
            1);
}

}  // namespace
