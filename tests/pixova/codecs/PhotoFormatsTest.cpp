#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifOrientation.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "tests/pixova/codecs/GridHeif.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/PictureCompare.h"

// WebP, HEIC and AVIF files made by the formats' own tools (cwebp, img2webp, webpmux, heif-enc,
// avifenc) from ImageMagick's rose and the orientation samples of the shared test data.

namespace Pixova {
namespace {

using pixova_test::DecodeRgb;
using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using pixova_test::SamePixels;
using testsupport::TempFolder;

class PhotoFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"convert", "cwebp", "img2webp", "webpmux", "heif-enc", "avifenc"}) {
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

  // The rose as each format stores it: 70 x 46 pixels.
  struct Sample {
    const char* name;
    FileFormat format;
    std::string file;
  };
  std::vector<Sample> RoseSamples() {
    return {
        {"lossy WebP", FileFormatWebp,
         Made("lossy.webp", "convert rose: OUT.png && cwebp -quiet -q 80 OUT.png -o OUT")},
        {"lossless WebP", FileFormatWebp,
         Made("lossless.webp", "convert rose: OUT.png && cwebp -quiet -lossless OUT.png -o OUT")},
        {"HEIC", FileFormatHeic,
         Made("rose.heic", "convert rose: OUT.png && heif-enc -q 80 OUT.png -o OUT")},
        {"AVIF", FileFormatAvif,
         Made("rose.avif", "convert rose: OUT.png && avifenc -s 8 OUT.png OUT")},
    };
  }

  LibraryScope library_;
  TempFolder dir_;
};

// Restores the library's pixel limit on the way out.
class PixelLimit {
 public:
  explicit PixelLimit(unsigned long long pixels) : old_(GetMaxFramePixels()) {
    SetMaxFramePixels(pixels);
  }
  ~PixelLimit() { SetMaxFramePixels(old_); }

 private:
  unsigned long long old_;
};

std::shared_ptr<BitmapData> DecodeFrame(MetaData& file, std::int32_t frame) {
  MetaDataItem item(ItemFrame, frame);
  EXPECT_TRUE(file.GetItem(item));
  return item.Get<std::shared_ptr<BitmapData>>();
}

TEST_F(PhotoFormatsTest, EachFileIsItsFormatWhateverItsNameAndTellsItsSize) {
  for (const Sample& sample : RoseSamples()) {
    // Named as a JPEG: the signature decides.
    const std::string misnamed = dir_.File(std::string(sample.name) + ".jpg");
    pixova_test::WriteFileBytes(misnamed, ReadFileBytes(sample.file));
    const std::unique_ptr<MetaData> file = MetaData::CreateRead(misnamed.c_str());
    EXPECT_EQ(file->GetFileFormat(), sample.format) << sample.name;
    MetaDataItem width(ItemWidth, -1), height(ItemHeight, -1), frames(ItemFrameCount, -1);
    ASSERT_TRUE(file->GetItem(width) && file->GetItem(height) && file->GetItem(frames));
    EXPECT_EQ(width.Get<std::int32_t>(), 70) << sample.name;
    EXPECT_EQ(height.Get<std::int32_t>(), 46) << sample.name;
    EXPECT_EQ(frames.Get<std::int32_t>(), 1) << sample.name;
  }
}

TEST_F(PhotoFormatsTest, AnAnimatedWebpIsAFramePerPictureAsAViewerComposesIt) {
  // Each picture changes only a part of the one before, so img2webp stores later frames as
  // the changed rectangle alone; every decoded frame must still be the whole picture.
  const std::string first = Made("f0.png", "convert rose: -crop 40x30+10+8 +repage OUT");
  const std::string second =
      Made("f1.png", "convert " + Quote(first) + " -fill blue -draw 'rectangle 2,2 11,9' OUT");
  const std::string third =
      Made("f2.png", "convert " + Quote(second) + " -fill lime -draw 'rectangle 25,18 36,27' OUT");
  const std::string animation =
      Made("animation.webp", "img2webp -lossless " + Quote(first) + " " + Quote(second) + " " +
                                 Quote(third) + " -o OUT");
  const std::unique_ptr<MetaData> file = MetaData::CreateRead(animation.c_str());
  MetaDataItem frames(ItemFrameCount, -1);
  ASSERT_TRUE(file->GetItem(frames));
  ASSERT_EQ(frames.Get<std::int32_t>(), 3);
  const std::string pictures[] = {first, second, third};
  for (std::int32_t frame = 0; frame < 3; ++frame) {
    const std::shared_ptr<BitmapData> decoded = DecodeFrame(*file, frame);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(SamePixels(*pixova_test::ToRgb(*decoded), *DecodeRgb(pictures[frame])))
        << "frame " << frame;
  }
  // Thumbnails are made of the first frame.
  MetaDataItem thumbnail(ItemThumbnail, 0);
  thumbnail.thumbnailWidth = thumbnail.thumbnailHeight = 40;
  ASSERT_TRUE(file->GetItem(thumbnail));
  EXPECT_TRUE(SamePixels(*pixova_test::ToRgb(*thumbnail.Get<std::shared_ptr<BitmapData>>()),
                         *DecodeRgb(first)));
}

TEST_F(PhotoFormatsTest, CutFilesEndWithAClearError) {
  for (const Sample& sample : RoseSamples()) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(sample.file);
    bytes.resize(bytes.size() * 2 / 3);
    const auto stream = com::MakeObject<com::MemoryStream>(bytes);
    // Attaching reads the header; a cut in the picture's data shows when it is decoded.
    EXPECT_THROW(
        {
          const std::unique_ptr<MetaData> file = MetaData::CreateRead(stream.Get());
          DecodeFrame(*file, 0);
        },
        MediaCorruptedException)
        << sample.name;
  }
}

TEST_F(PhotoFormatsTest, FramesAboveThePixelLimitAreRefusedFromTheHeader) {
  for (const Sample& sample : RoseSamples()) {
    {
      const PixelLimit limit(70 * 46 - 1);
      EXPECT_THROW(MetaData::CreateRead(sample.file.c_str()), OverflowException) << sample.name;
    }
    const PixelLimit limit(70 * 46);
    const std::unique_ptr<MetaData> file = MetaData::CreateRead(sample.file.c_str());
    EXPECT_EQ(DecodeFrame(*file, 0)->GetWidth(), 70u) << sample.name;
  }
}

TEST_F(PhotoFormatsTest, ExifComesFromTheHeifExifItemAndTheWebpExifChunk) {
  const std::string samples = pixova_test::TestDataDir("exif-orientation");
  if (samples.empty()) SKIP_WITHOUT_TESTDATA("exif-orientation");
  // A small copy of a photo stored sideways with Orientation 6 and its camera's fields.
  const std::string photo =
      Made("photo.jpg", "convert " + Quote(samples + "/Landscape_6.jpg") +
                            " -resize 100x150 OUT && exiftool -q -overwrite_original -Make=Pixtest "
                            "-Model='Phone 12' -DateTimeOriginal='2023:05:06 07:08:09' OUT");
  const std::string exifBlock = Made("photo.exif", "exiftool -b -Exif " + Quote(photo) + " > OUT");
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"HEIC", Made("photo.heic", "heif-enc -q 60 " + Quote(photo) + " -o OUT")},
      {"AVIF", Made("photo.avif", "avifenc -s 8 " + Quote(photo) + " OUT")},
      {"WebP", Made("photo.webp", "convert " + Quote(photo) +
                                      " OUT.png && cwebp -quiet OUT.png -o "
                                      "OUT.bare && webpmux -set exif " +
                                      Quote(exifBlock) + " OUT.bare -o OUT")},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<MetaData> file = MetaData::CreateRead(c.file.c_str());
    MetaDataItem item(ItemExif, -1);
    ASSERT_TRUE(file->GetItem(item)) << c.name;
    ASSERT_FALSE(item.IsEmpty()) << c.name;
    const auto exif = item.Get<ExifDataStorage>();
    EXPECT_EQ(UprightFlipRotateCode(exif.Data()), 1) << c.name;  // Orientation 6
    for (const auto& [key, expected] :
         {std::pair<std::u16string_view, std::u16string>{u"ExifMake", u"Pixtest"},
          {u"ExifModel", u"Phone 12"},
          {u"ExifDateTimeOriginal", u"2023:05:06 07:08:09"}}) {
      std::u16string text;
      std::uint32_t id = 0;
      ASSERT_TRUE(ExifDataStorage::StringToKey(key, id));
      EXPECT_TRUE(exif.GetEntryAsString(id, text)) << c.name;
      EXPECT_EQ(com::Utf16ToUtf8(text), com::Utf16ToUtf8(expected)) << c.name;
    }
  }
}

// Display P3 to sRGB by the colour spaces' own definitions: the sRGB curve undone, the
// linear P3 primaries expressed in sRGB's (both with the D65 white), the curve again.
std::array<int, 3> DisplayP3ToSrgb(std::array<int, 3> p3) {
  constexpr double kToSrgb[3][3] = {
      {1.2249, -0.2247, 0.0}, {-0.0420, 1.0419, 0.0}, {-0.0197, -0.0786, 1.0979}};
  const auto linear = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const auto encoded = [](double x) {
    x = std::clamp(x, 0.0, 1.0);
    const double y = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(y * 255));
  };
  std::array<int, 3> srgb{};
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int column = 0; column < 3; ++column) sum += kToSrgb[row][column] * linear(p3[column]);
    srgb[row] = encoded(sum);
  }
  return srgb;
}

// A Display P3 ICC profile (the P3 primaries, D65 white, the sRGB curve) made by Little CMS.
std::vector<std::uint8_t> DisplayP3Profile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  std::vector<std::uint8_t> bytes;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (profile) cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

TEST_F(PhotoFormatsTest, ColoursDescribedAsDisplayP3ComeOutInSrgb) {
  const std::string picture = Made("patches.png",
                                   "convert -size 32x32 xc:'rgb(200,80,60)' "
                                   "-size 32x32 xc:'rgb(128,128,128)' +append OUT");
  const std::string profile = dir_.File("p3.icc");
  pixova_test::WriteFileBytes(profile, DisplayP3Profile());
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      // Flat patches survive AV1 at its finest quantiser all but unchanged; the file says its
      // samples are Display P3 by code points (primaries 12, sRGB curve 13, BT.601 matrix 6).
      {"AVIF by code points",
       Made("p3.avif",
            "avifenc -s 8 --min 0 --max 0 -y 444 --cicp 12/13/6 " + Quote(picture) + " OUT")},
      // heif-enc carries the PNG's ICC profile (ImageMagick gives it to the picture as it is);
      // a truecolour PNG, since heif-enc 1.15 misreads indexed ones.
      {"HEIC by ICC profile",
       Made("p3.heic", "convert " + Quote(picture) + " -profile " + Quote(profile) +
                           " png24:OUT.png && heif-enc -q 95 -p chroma=444 OUT.png -o OUT")},
  };
  const std::array<int, 3> expected = DisplayP3ToSrgb({200, 80, 60});
  for (const Case& c : cases) {
    const std::unique_ptr<MetaData> file = MetaData::CreateRead(c.file.c_str());
    const auto decoded = pixova_test::ToRgb(*DecodeFrame(*file, 0));
    const auto at = [&](std::uint32_t x) {
      const std::uint8_t* pixel = decoded->GetScanlineRef(16) + 3 * x;
      return std::array<int, 3>{pixel[2], pixel[1], pixel[0]};
    };
    const std::array<int, 3> colour = at(16);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(colour[channel], expected[channel], 3) << c.name << " channel " << channel;
    }
    // The neutral axis stays where it was.
    for (int value : at(48)) EXPECT_NEAR(value, 128, 2) << c.name;
  }
}

TEST_F(PhotoFormatsTest, TenBitHeicIsRoundedToEightBits) {
  // Every 10-bit value once, black to white over 1024 columns, coded without loss (RGB
  // samples, 4:4:4): one coded picture, and a grid of four tiles. Sides of whole 64-pixel
  // blocks, which heif-enc codes as they are (it pads other sizes and cuts them by a grid).
  const std::string gradient =
      Made("gradient.png", "convert -size 64x1024 gradient:white-black -rotate 90 png48:OUT");
  const std::string lossless = "heif-enc -L -p chroma=444 --matrix_coefficients=0 -b 10 ";
  const std::string single = Made("ten-bit.heic", lossless + Quote(gradient) + " -o OUT");
  const std::string tiles =
      Made("tiles", "mkdir OUT && convert " + Quote(gradient) +
                        " -crop 256x64 +repage png48:OUT/%d.png && for t in 0 1 2 3; do " +
                        lossless + "OUT/$t.png -o OUT/$t.heic; done");
  std::vector<pixova_test::CodedPicture> coded;
  for (int tile = 0; tile < 4; ++tile) {
    coded.push_back(
        pixova_test::ReadCodedPicture(ReadFileBytes(tiles + "/" + std::to_string(tile) + ".heic")));
  }
  const std::string grid = dir_.File("ten-bit-grid.heic");
  pixova_test::WriteFileBytes(grid, pixova_test::WriteGridHeif(coded, {4, 1, 1024, 64}));

  for (const std::string& path : {single, grid}) {
    const std::unique_ptr<MetaData> file = MetaData::CreateRead(path.c_str());
    const auto decoded = pixova_test::ToRgb(*DecodeFrame(*file, 0));
    ASSERT_EQ(decoded->GetWidth(), 1024u) << path;
    int wrong = 0;
    for (std::uint32_t x = 0; x < 1024 && wrong < 5; ++x) {
      // Nearest to x * 255 / 1023: truncating would give 0 for x = 3, 254 for x = 1020.
      const int expected = static_cast<int>((x * 255 + 511) / 1023);
      for (int channel = 0; channel < 3; ++channel) {
        const int value = decoded->GetScanlineRef(32)[3 * x + channel];
        if (value != expected) {
          ++wrong;
          ADD_FAILURE() << path << ": column " << x << " channel " << channel << " is " << value
                        << ", not " << expected;
        }
      }
    }
  }
}

}  // namespace
}  // namespace Pixova
