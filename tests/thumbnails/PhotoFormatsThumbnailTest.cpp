#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/PictureCompare.h"
#include "thumbnails/Thumbnailer.h"

// Phones store HEIC files whose container turns the picture upright (`irot`) and whose EXIF
// Orientation says the same turn; WebP follows its EXIF Orientation as JPEG does. Each photo
// must be turned exactly once. The files are made by the formats' own tools from a photo of
// the shared test data stored sideways (EXIF Orientation 6: turn 90 degrees clockwise).

namespace thumbnails {
namespace {

namespace fs = std::filesystem;
using pixova_test::DecodeRgb;
using pixova_test::kJpegNoise;
using pixova_test::MeanDifference;
using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using pixova_test::StreamBytes;
using pixova_test::Turn;

constexpr std::int32_t kHalfTurn = 2;

class PhotoFormatsThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "exiftool", "cwebp", "webpmux", "heif-enc", "avifenc"}) {
      if (!pixova_test::HaveTool(tool)) GTEST_SKIP() << tool << " makes the fixtures";
    }
  }

  // A file made in the test's folder by a shell command in which OUT stands for it.
  std::string Made(const std::string& name, std::string command) {
    const std::string file = dir_.File(name);
    command = testsupport::WithWords(command, {{"OUT", file}});
    EXPECT_EQ(pixova_test::Run("bash -c " + Quote("set -o pipefail; " + command)), 0) << command;
    return file;
  }

  // An upload thumbnail made in process, decoded.
  std::unique_ptr<Pixova::BitmapData> Thumbnail(const std::string& file, ImageSize box,
                                                ImageSize& size) {
    ThumbnailRequest request;
    request.fitMode = FitModeFit;
    request.box = box;
    request.jpegQuality = 90;
    const ThumbnailJpeg jpeg =
        Thumbnailer::GetThumbnailForEverythingAsStream(shell::Pidl::FromPath(file), request);
    size = jpeg.size;
    return DecodeRgb(StreamBytes(*jpeg.stream));
  }

  Pixova::LibraryScope library_;
  testsupport::TempFolder dir_;
};

// heif-enc gives the picture a `pixi` property (3 channels of 8 bits) that no reader needs. Put
// in its place an `irot` property that turns the picture 90 degrees clockwise (three quarter
// turns anticlockwise), padded to pixi's 16 bytes so that no offset in the file moves (readers
// skip what a box holds beyond its fields).
bool TurnInContainer(const std::string& file) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  const std::vector<std::uint8_t> pixi = {0, 0, 0, 16, 'p', 'i', 'x', 'i', 0, 0, 0, 0, 3, 8, 8, 8};
  const std::vector<std::uint8_t> irot = {0, 0, 0, 16, 'i', 'r', 'o', 't', 3, 0, 0, 0, 0, 0, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), pixi.begin(), pixi.end());
  if (at == bytes.end()) return false;
  std::copy(irot.begin(), irot.end(), at);
  pixova_test::WriteFileBytes(file, bytes);
  return true;
}

TEST_F(PhotoFormatsThumbnailTest, EachPhotoIsTurnedExactlyOnce) {
  const std::string samples = pixova_test::TestDataDir("exif-orientation");
  if (samples.empty()) SKIP_WITHOUT_TESTDATA("exif-orientation");
  // Small copies: the photo stored sideways with its EXIF block, its stored pixels alone, and
  // the same photo stored upright.
  const std::string sideways = Made(
      "sideways.jpg", "convert " + Quote(samples + "/Landscape_6.jpg") + " -resize 200x300 OUT");
  const std::string stored = Made("stored.png", "convert " + Quote(sideways) + " -strip OUT");
  const std::string exif = Made("photo.exif", "exiftool -b -Exif " + Quote(sideways) + " > OUT");
  const std::string upright = Made(
      "upright.png", "convert " + Quote(samples + "/Landscape_1.jpg") + " -resize 300x200 OUT");
  const std::string phone = Made("phone.heic", "heif-enc -q 85 " + Quote(sideways) + " -o OUT");
  ASSERT_TRUE(TurnInContainer(phone)) << "heif-enc wrote no pixi property to make room for irot";

  struct Case {
    const char* name;
    std::string file;
    bool shownUpright;
  };
  const Case cases[] = {
      {"HEIC turned by irot, EXIF 6", phone, true},
      {"AVIF turned by irot, EXIF 6",
       Made("phone.avif",
            "avifenc -s 8 --irot 3 --exif " + Quote(exif) + " " + Quote(stored) + " OUT"),
       true},
      // The container says nothing: the picture is shown as stored, as HEIF readers must.
      {"HEIC with EXIF 6 alone",
       Made("exif-only.heic", "heif-enc -q 85 " + Quote(sideways) + " -o OUT"), false},
      {"WebP stored sideways, EXIF 6",
       Made("sideways.webp", "cwebp -quiet -q 85 " + Quote(stored) +
                                 " -o OUT.bare && webpmux -set exif " + Quote(exif) +
                                 " OUT.bare -o OUT"),
       true},
  };
  ImageSize size;
  const auto uprightThumbnail = Thumbnail(upright, {160, 160}, size);
  ASSERT_EQ(size, (ImageSize{160, 106}));
  const auto storedThumbnail = Thumbnail(stored, {160, 160}, size);
  ASSERT_EQ(size, (ImageSize{106, 160}));
  for (const Case& c : cases) {
    const auto picture = Thumbnail(c.file, {160, 160}, size);
    const auto& expected = c.shownUpright ? uprightThumbnail : storedThumbnail;
    ASSERT_EQ(size, (ImageSize{static_cast<std::int32_t>(expected->GetWidth()),
                               static_cast<std::int32_t>(expected->GetHeight())}))
        << c.name;
    EXPECT_LE(MeanDifference(*picture, *expected), kJpegNoise) << c.name;
    // Turned twice, the photo would be upside down.
    EXPECT_GT(MeanDifference(*picture, *Turn(*expected, kHalfTurn)), 2 * kJpegNoise) << c.name;
  }

  // The copied EXIF block of a thumbnail tells viewers that it is upright.
  const std::string out = dir_.File("thumbnail.jpg");
  ASSERT_EQ(pixova_test::Run(Quote(pixova_test::PixovaProgram()) + " thumbnail " + Quote(phone) +
                             " " + Quote(out) + " --box 160x160 --copy-exif"),
            0);
  EXPECT_EQ(pixova_test::RunCommand("exiftool -s3 -n -Orientation " + Quote(out)), "1\n");
}

TEST_F(PhotoFormatsThumbnailTest, PreviewsComeFromTheHeifThumbnailItemWhenItIsLargeEnough) {
  const std::string photo =
      Made("photo.heic", "convert rose: OUT.png && heif-enc -q 85 -t 40 OUT.png -o OUT");
  const auto preview = [&](ImageSize box) {
    ThumbnailRequest request;
    request.fitMode = FitModeFit;
    request.box = box;
    return Thumbnailer::GetThumbnailFromPidl(shell::Pidl::FromPath(photo), request);
  };
  // The 40 x 26 item serves a 64 x 64 box as it is, as an EXIF thumbnail serves a JPEG's
  // preview (never enlarged); decoding the 70 x 46 picture would have given 64 x 42.
  const ThumbnailPixels small = preview({64, 64});
  EXPECT_EQ(small.size, (ImageSize{40, 26}));
  EXPECT_EQ(small.originalSize, (ImageSize{70, 46}));
  EXPECT_EQ(preview({30, 30}).size, (ImageSize{30, 19}));
  // Upload thumbnails take the item only when it is as large as they are.
  ImageSize size;
  Thumbnail(photo, {30, 30}, size);
  EXPECT_EQ(size, (ImageSize{30, 19}));
  Thumbnail(photo, {64, 64}, size);
  EXPECT_EQ(size, (ImageSize{64, 42}));
}

}  // namespace
}  // namespace thumbnails
