/*
 * Tests Thumbnailer, which turns a shell item into a thumbnail as a bitmap, an encoded JPEG stream
 * or raw preview pixels, and SharedDecode, which lets several requests for one item share a single
 * decode. Fixtures are made in a temporary folder by ImageMagick's convert and by exiftool.
 * Results are decoded back with the library's MetaData reader and sampled with PixelAt, and colour
 * tells which source was used. The tests cover the size rule, when an EXIF thumbnail stands in for
 * the photo, turns, transparency, EXIF copying, icons for non-images, lossless actual-size JPEGs,
 * shared decoding, facts about an image, saving, progress and abort, and the pixova command line.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/CodecRegistry.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/StripThumbnailBlock.h"
#include "thumbnails/SharedDecode.h"
#include "thumbnails/Thumbnailer.h"

namespace thumbnails {
namespace {

namespace fs = std::filesystem;
using pixova_test::Quote;
using pixova_test::RunCommand;
using pixova_test::StreamBytes;

// The fields are int rather than bytes, so IsNear can subtract them without wrapping.
struct Rgb {
  int r, g, b;
};

// Rewinds the stream first, so decoding starts at its first byte wherever an earlier write or read
// left it. It then returns the decoded bitmap of frame 0.
std::shared_ptr<Pixova::BitmapData> Decode(com::IStream& stream) {
  stream.Seek(0, com::SeekOrigin::Begin, nullptr);
  const auto decoder = Pixova::MetaData::CreateRead(&stream);
  Pixova::MetaDataItem frame(Pixova::ItemFrame, 0);
  decoder->GetItem(frame);
  return frame.Get<std::shared_ptr<Pixova::BitmapData>>();
}

// Converts to 32bpp ARGB, whose bytes lie in memory as blue, green, red, alpha. That is why bytes
// 2, 1 and 0 give red, green and blue; a pure red pixel reads 0, 0, 255, 255.
Rgb PixelAt(const Pixova::BitmapData& bitmap, std::uint32_t x, std::uint32_t y) {
  Pixova::ColorSpaceManager converter;
  const auto argb = converter.TransformBitmapData(bitmap, Pixova::Format32bppArgb);
  const std::uint8_t* pixel = argb->GetScanlineRef(y) + 4 * x;
  return {pixel[2], pixel[1], pixel[0]};
}

// Each channel may be off by up to the tolerance. The default of 40 absorbs JPEG noise on flat
// colours, and tests comparing with white use 10.
bool IsNear(Rgb actual, Rgb expected, int tolerance = 40) {
  return std::abs(actual.r - expected.r) <= tolerance &&
         std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhiteRgb{255, 255, 255};

// PNG-based tests skip themselves when no PNG codec is registered with the library.
bool LibraryReadsPng() {
  return Pixova::CreateMetaDataForFormat(Pixova::FileFormatPng) != nullptr;
}

ImageSize SizeOf(const Pixova::BitmapData& bitmap) {
  return {static_cast<std::int32_t>(bitmap.GetWidth()),
          static_cast<std::int32_t>(bitmap.GetHeight())};
}

class ThumbnailerTest : public ::testing::Test {
 protected:
  // Skipping in SetUpTestSuite skips every test of the fixture, since all of them build their
  // files with these tools.
  static void SetUpTestSuite() {
    if (!pixova_test::HaveTool("convert") || !pixova_test::HaveTool("exiftool")) {
      GTEST_SKIP() << "ImageMagick and exiftool make the fixtures";
    }
  }

  // A JPEG of one colour (an ImageMagick colour name), with extra convert options.
  fs::path Jpeg(const std::string& name, int width, int height, const std::string& colour,
                const std::string& options = "") {
    // The options come after the xc: canvas, so drawing commands paint over the solid colour.
    const fs::path path = dir_.Path() / name;
    EXPECT_EQ(
        pixova_test::Run("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                         " xc:" + colour + " " + options + " -quality 92 " + Quote(path.string())),
        0);
    return path;
  }

  // Puts a JPEG of `colour` and the given size into the file's EXIF block as its thumbnail.
  void AddExifThumbnail(const fs::path& photo, int width, int height, const std::string& colour) {
    // The small JPEG is named after the photo, so several photos in one folder each keep their own
    // thumbnail source.
    const fs::path small = Jpeg("small-" + photo.filename().string(), width, height, colour);
    ASSERT_EQ(
        pixova_test::Run("exiftool -q -overwrite_original -Make=TestCam " +
                         Quote("-ThumbnailImage<=" + small.string()) + " " + Quote(photo.string())),
        0);
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The angle defaults to no turn, and the quality is fixed at 90 for every JPEG the tests make.
  static ThumbnailRequest Request(std::int32_t fitMode, ImageSize box, std::int32_t angle = 0) {
    ThumbnailRequest request;
    request.fitMode = fitMode;
    request.box = box;
    request.angle = angle;
    request.jpegQuality = 90;
    return request;
  }

  // With preview set, the request may serve an EXIF thumbnail scaled into the box. Each result
  // must report its true bitmap size and come back as 32bpp ARGB.
  std::unique_ptr<Pixova::BitmapData> Picture(const fs::path& file, std::int32_t fitMode,
                                              ImageSize box, bool preview, std::int32_t angle = 0) {
    ThumbnailRequest request = Request(fitMode, box, angle);
    request.enlargeExifThumbnail = preview;
    ThumbnailPicture picture =
        Thumbnailer::GetThumbnailForEverythingAsBitmapData(shell::Pidl::FromPath(file), request);
    EXPECT_EQ(SizeOf(*picture.bitmap), picture.size);
    EXPECT_EQ(picture.bitmap->GetPixelFormat(), Pixova::Format32bppArgb);
    return std::move(picture.bitmap);
  }

  // Returns the encoded JPEG stream and reports its pixel size through result. With copyExif the
  // source's EXIF is carried into the JPEG, and host receives progress and can abort.
  com::ComPtr<com::IStream> Upload(const fs::path& file, std::int32_t fitMode, ImageSize box,
                                   std::int32_t angle, ImageSize& result, bool copyExif = false,
                                   Pixova::IProgressHost* host = nullptr) {
    ThumbnailRequest request = Request(fitMode, box, angle);
    request.keepExif = copyExif;
    request.host = host;
    ThumbnailJpeg jpeg =
        Thumbnailer::GetThumbnailForEverythingAsStream(shell::Pidl::FromPath(file), request);
    result = jpeg.size;
    return jpeg.stream;
  }

  Pixova::LibraryScope library_;
  testsupport::TempFolder dir_;
};

struct SizeCase {
  ImageSize box;
  ImageSize source;
  std::int32_t fitMode;
  bool enlarge;
  ImageSize expected;
};

// Worked cases follow. Fit of 1200 x 1600 into 96 x 96: width 96 would need height 128, so the
// height limits it to 72 x 96. Height of 400 x 300 to 200 gives 266.67, cut down to 266. Width 100
// of 10000 x 1 gives 0.01, raised to 1. An enlarged 0 x 0 source gets width 100 and height 1.
TEST(ComputeTargetSizeTest, FollowsTheSizeRule) {
  const SizeCase cases[] = {
      // Never enlarged unless asked.
      {{100, 100}, {50, 40}, FitModeFit, false, {50, 40}},
      {{100, 100}, {50, 40}, FitModeWidth, false, {50, 40}},
      {{100, 100}, {50, 40}, FitModeFit, true, {100, 80}},
      // Fit: width first, then limited by the height.
      {{96, 96}, {1600, 1200}, FitModeFit, false, {96, 72}},
      {{96, 96}, {1200, 1600}, FitModeFit, false, {72, 96}},
      {{640, 480}, {1600, 1200}, FitModeFit, false, {640, 480}},
      {{96, 96}, {160, 120}, FitModeFit, true, {96, 72}},
      // Width: the height may exceed the box.
      {{100, 10}, {400, 300}, FitModeWidth, false, {100, 75}},
      {{500, 10}, {400, 300}, FitModeWidth, false, {400, 300}},
      // Height.
      {{100, 200}, {400, 300}, FitModeHeight, false, {266, 200}},
      {{10, 400}, {400, 300}, FitModeHeight, false, {400, 300}},
      // Icon takes the system icon size; ActualSize and unknown codes the source size.
      {{10, 10}, {400, 300}, FitModeIcon, false, {32, 32}},
      {{10, 10}, {400, 300}, FitModeActualSize, false, {400, 300}},
      {{10, 10}, {400, 300}, 99, false, {400, 300}},
      // At least 1 x 1, also for degenerate input.
      {{100, 100}, {10000, 1}, FitModeFit, false, {100, 1}},
      {{0, 0}, {400, 300}, FitModeFit, false, {1, 1}},
      {{100, 100}, {0, 0}, FitModeFit, true, {100, 1}},
  };
  for (const SizeCase& c : cases) {
    // The message prints the whole case, since a table failure alone does not say which row
    // failed.
    const ImageSize got = Thumbnailer::ComputeTargetSize(c.box, c.source, c.fitMode, c.enlarge);
    EXPECT_EQ(got, c.expected) << "box " << c.box.width << "x" << c.box.height << " source "
                               << c.source.width << "x" << c.source.height << " mode " << c.fitMode
                               << " enlarge " << c.enlarge << " got " << got.width << "x"
                               << got.height;
  }
}

// The photo is red and its EXIF thumbnail blue, so the centre colour shows which one was scaled.
TEST_F(ThumbnailerTest, PreviewsTakeTheExifThumbnailUploadsOnlyWhenItIsLargeEnough) {
  const fs::path photo = Jpeg("photo.jpg", 1600, 1200, "red");
  AddExifThumbnail(photo, 160, 120, "blue");

  // The preview shrinks the 160 x 120 EXIF thumbnail to 96 x 72 instead of decoding the 1600 x
  // 1200 photo.
  auto preview = Picture(photo, FitModeFit, {96, 96}, true);
  EXPECT_EQ(SizeOf(*preview), (ImageSize{96, 72}));
  EXPECT_TRUE(IsNear(PixelAt(*preview, 48, 36), kBlue));

  // A box larger than the EXIF thumbnail gives it at its own size.
  auto large = Picture(photo, FitModeFit, {400, 400}, true);
  // Even with enlarging allowed, the EXIF thumbnail is not scaled past its own 160 x 120.
  EXPECT_EQ(SizeOf(*large), (ImageSize{160, 120}));
  EXPECT_TRUE(IsNear(PixelAt(*large, 80, 60), kBlue));

  // 640 x 480 is larger than the 160 x 120 EXIF thumbnail, so the upload decodes the photo and
  // comes out red.
  auto upload = Picture(photo, FitModeFit, {640, 480}, false);
  EXPECT_EQ(SizeOf(*upload), (ImageSize{640, 480}));
  EXPECT_TRUE(IsNear(PixelAt(*upload, 320, 240), kRed));

  // 100 x 75 fits within 160 x 120, so this upload is served by the EXIF thumbnail and comes out
  // blue.
  auto smallUpload = Picture(photo, FitModeFit, {100, 100}, false);
  EXPECT_EQ(SizeOf(*smallUpload), (ImageSize{100, 75}));
  EXPECT_TRUE(IsNear(PixelAt(*smallUpload, 50, 37), kBlue));
}

// The EXIF thumbnail here is uncompressed RGB in strips rather than a JPEG. Its 120 rows at 16
// rows per strip make 8 strips, the last holding 8 rows.
TEST_F(ThumbnailerTest, AnUncompressedExifThumbnailIsUsedLikeAJpegOne) {
  const fs::path photo = Jpeg("strips.jpg", 1600, 1200, "red");
  pixova_test::StripThumbnail thumbnail;
  thumbnail.width = 160;
  thumbnail.height = 120;
  thumbnail.rowsPerStrip = 16;
  // Three bytes per pixel, all blue, for 160 × 120 pixels.
  for (int i = 0; i < 160 * 120; ++i) thumbnail.pixels.insert(thumbnail.pixels.end(), {0, 0, 255});
  // The photo is rewritten with an EXIF block that holds the strip thumbnail.
  pixova_test::WriteFileBytes(
      photo.string(), pixova_test::WithExifBlock(pixova_test::ReadFileBytes(photo.string()),
                                                 pixova_test::StripThumbnailExifBlock(thumbnail)));

  auto preview = Picture(photo, FitModeFit, {96, 96}, true);
  EXPECT_EQ(SizeOf(*preview), (ImageSize{96, 72}));
  EXPECT_TRUE(IsNear(PixelAt(*preview, 48, 36), kBlue));
  // Too small for this upload: the photo itself is decoded.
  auto upload = Picture(photo, FitModeFit, {640, 480}, false);
  EXPECT_TRUE(IsNear(PixelAt(*upload, 320, 240), kRed));
}

// The photo is portrait but its thumbnail landscape. Their shapes disagree, so the preview decodes
// the photo: red, at 72 x 96.
TEST_F(ThumbnailerTest, AnExifThumbnailOfTheWrongShapeIsNotUsed) {
  const fs::path portrait = Jpeg("portrait.jpg", 1200, 1600, "red");
  AddExifThumbnail(portrait, 160, 120, "blue");
  auto preview = Picture(portrait, FitModeFit, {96, 96}, true);
  EXPECT_EQ(SizeOf(*preview), (ImageSize{72, 96}));
  EXPECT_TRUE(IsNear(PixelAt(*preview, 36, 48), kRed));
}

struct AngleCase {
  std::int32_t angle;
  std::int32_t fitMode;
  ImageSize box;
  ImageSize expected;
};

// The expected sizes are those of fitting the turned picture. At 90 the 400 x 300 photo stands as
// 300 x 400, and width 200 gives 200 x 266. At 180 the shape stays 400 x 300, and height 100 gives
// 133 x 100. An angle of 45 yields the unturned 100 x 75.
TEST_F(ThumbnailerTest, QuarterTurnsSwapTheBox) {
  // Left half red, right half blue.
  const fs::path photo =
      Jpeg("halves.jpg", 400, 300, "red", "-fill blue -draw 'rectangle 200,0 399,299'");
  const AngleCase cases[] = {
      {0, FitModeWidth, {200, 100}, {200, 150}},   {90, FitModeWidth, {200, 100}, {200, 266}},
      {270, FitModeWidth, {200, 100}, {200, 266}}, {180, FitModeHeight, {100, 100}, {133, 100}},
      {90, FitModeFit, {100, 100}, {75, 100}},     {45, FitModeFit, {100, 100}, {100, 75}},
  };
  for (const AngleCase& c : cases) {
    ImageSize result;
    const auto stream = Upload(photo, c.fitMode, c.box, c.angle, result);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(result, c.expected) << "angle " << c.angle;
    const auto decoded = Decode(*stream);
    // The decoded JPEG must match the size that was reported, so the reported size cannot drift
    // from the pixels.
    EXPECT_EQ(SizeOf(*decoded), c.expected) << "angle " << c.angle;
  }
  // Turned clockwise: the left half ends on top for 90, at the bottom for 270.
  ImageSize result;
  // Turned 90 clockwise, the 75 x 100 result has the red left half on top, so (37, 10) is red and
  // (37, 90) blue.
  auto turned = Decode(*Upload(photo, FitModeFit, {100, 100}, 90, result));
  EXPECT_TRUE(IsNear(PixelAt(*turned, 37, 10), kRed));
  EXPECT_TRUE(IsNear(PixelAt(*turned, 37, 90), kBlue));
  // At 270 the halves swap: blue on top, red below.
  turned = Decode(*Upload(photo, FitModeFit, {100, 100}, 270, result));
  EXPECT_TRUE(IsNear(PixelAt(*turned, 37, 10), kBlue));
  EXPECT_TRUE(IsNear(PixelAt(*turned, 37, 90), kRed));
}

// A 50 x 40 PNG, clear except for a 10 x 10 red square at the top left. The 100 x 100 box would
// enlarge it, but the upload stays 50 x 40, and clear pixels become white.
TEST_F(ThumbnailerTest, TransparentAreasTakeTheBackgroundAndSmallPicturesAreNotEnlarged) {
  if (!LibraryReadsPng()) GTEST_SKIP() << "the library reads no PNG yet";
  const fs::path png = dir_.Path() / "clear.png";
  // PNG32: forces an alpha channel into the file, so the clear pixels stay clear.
  ASSERT_EQ(pixova_test::Run("convert -size 50x40 xc:none -fill red -draw 'rectangle 0,0 9,9' " +
                             Quote("PNG32:" + png.string())),
            0);
  ImageSize result;
  const auto stream = Upload(png, FitModeFit, {100, 100}, 0, result);
  EXPECT_EQ(result, (ImageSize{50, 40}));
  const auto decoded = Decode(*stream);
  EXPECT_EQ(SizeOf(*decoded), (ImageSize{50, 40}));
  EXPECT_TRUE(IsNear(PixelAt(*decoded, 40, 30), kWhiteRgb, 10));
  EXPECT_TRUE(IsNear(PixelAt(*decoded, 3, 3), kRed));
}

// The photo carries JFIF density 150 and EXIF resolution 300 at 800 x 600. The copied EXIF must
// keep Make, state the thumbnail's 200 x 150, and give the thumbnail bitmap's resolution.
TEST_F(ThumbnailerTest, CopiedExifDescribesTheThumbnail) {
  const fs::path photo = Jpeg("exif.jpg", 800, 600, "red", "-units PixelsPerInch -density 150");
  ASSERT_EQ(pixova_test::Run("exiftool -q -overwrite_original -Make=TestCam -XResolution=300 "
                             "-YResolution=300 -ResolutionUnit=inches -ExifImageWidth=800 "
                             "-ExifImageHeight=600 " +
                             Quote(photo.string())),
            0);
  ImageSize result;
  const auto stream = Upload(photo, FitModeFit, {200, 200}, 0, result, true);
  EXPECT_EQ(result, (ImageSize{200, 150}));
  const fs::path out = dir_.Path() / "copied.jpg";
  pixova_test::WriteFileBytes(out.string(), StreamBytes(*stream));
  const std::string tags = RunCommand(
      "exiftool -s3 -n -Make -ExifImageWidth -ExifImageHeight -XResolution "
      "-YResolution " +
      Quote(out.string()));
  // The resolution comes from the same thumbnail made as a bitmap. It must differ from 300, or the
  // check could not tell a rewritten value from a copied one.
  auto bitmap = Picture(photo, FitModeFit, {200, 200}, false);
  const int dpi = static_cast<int>(bitmap->GetHorizontalResolution());
  EXPECT_NE(dpi, 300);
  EXPECT_EQ(tags, "TestCam\n200\n150\n" + std::to_string(dpi) + "\n" + std::to_string(dpi) + "\n");

  // Without keepExif the JPEG has no Make, so exiftool prints nothing.
  const auto plain = Upload(photo, FitModeFit, {200, 200}, 0, result, false);
  const fs::path plainOut = dir_.Path() / "plain.jpg";
  pixova_test::WriteFileBytes(plainOut.string(), StreamBytes(*plain));
  EXPECT_EQ(RunCommand("exiftool -s3 -Make " + Quote(plainOut.string())), "");
}

// A text file gets its type's icon instead of a picture. Every size in these cases equals the
// smallest of 32, the box width and the box height, raised to at least 1. The 90 turn changes
// nothing, since the icon is square.
TEST_F(ThumbnailerTest, AFileThatIsNotAnImageGetsItsIconPicture) {
  const fs::path text = Write("notes.txt", "Just some words.\n");
  struct IconCase {
    std::int32_t fitMode;
    ImageSize box;
    ImageSize expected;
  };
  const IconCase cases[] = {
      {FitModeIcon, {96, 96}, {32, 32}},         {FitModeFit, {96, 96}, {32, 32}},
      {FitModeFit, {20, 20}, {20, 20}},          {FitModeWidth, {100, 10}, {10, 10}},
      {FitModeHeight, {16, 64}, {16, 16}},       {FitModeActualSize, {0, 0}, {1, 1}},
      {FitModeActualSize, {640, 480}, {32, 32}},
  };
  for (const IconCase& c : cases) {
    ImageSize result;
    const auto stream = Upload(text, c.fitMode, c.box, 90, result);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(result, c.expected) << "mode " << c.fitMode;
    EXPECT_EQ(SizeOf(*Decode(*stream)), c.expected) << "mode " << c.fitMode;
  }
  ImageSize result;
  // The icon is drawn on a white background, so its corner pixel is white.
  const auto icon = Decode(*Upload(text, FitModeFit, {96, 96}, 0, result));
  // The icon is drawn on the background; its corner is background.
  EXPECT_TRUE(IsNear(PixelAt(*icon, 0, 0), kWhiteRgb, 10));

  // Previews of such a file are not made: the failure is the caller's.
  ThumbnailRequest preview = Request(FitModeFit, {96, 96});
  // As a preview in Fit mode the text file raises Pixova::Exception. In Icon mode it returns the
  // 32 x 32 icon as 32bpp RGB, with zero for the original size and file format, since no image was
  // read.
  preview.enlargeExifThumbnail = true;
  EXPECT_THROW(
      Thumbnailer::GetThumbnailForEverythingAsBitmapData(shell::Pidl::FromPath(text), preview),
      Pixova::Exception);
  preview.fitMode = FitModeIcon;
  const ThumbnailPicture iconPicture =
      Thumbnailer::GetThumbnailForEverythingAsBitmapData(shell::Pidl::FromPath(text), preview);
  EXPECT_EQ(iconPicture.bitmap->GetPixelFormat(), Pixova::Format32bppRgb);
  EXPECT_EQ(iconPicture.size, (ImageSize{32, 32}));
  EXPECT_EQ(iconPicture.originalSize, (ImageSize{0, 0}));
  EXPECT_EQ(iconPicture.fileFormat, 0);
}

// The photo is 320 x 240: blue, with a red top-left quarter. With no turn the upload is byte for
// byte the source file.
TEST_F(ThumbnailerTest, ActualSizeJpegsAreSentAsTheyAreOrTurnedLosslessly) {
  // Top-left quarter red, the rest blue.
  const fs::path photo =
      Jpeg("actual.jpg", 320, 240, "blue", "-fill red -draw 'rectangle 0,0 159,119'");
  ImageSize result;
  const auto same = Upload(photo, FitModeActualSize, {96, 96}, 0, result);
  EXPECT_EQ(result, (ImageSize{320, 240}));
  EXPECT_EQ(StreamBytes(*same), pixova_test::ReadFileBytes(photo.string()));

  // After a 180 turn the red quarter sits at the bottom right and the size is unchanged.
  const auto half = Upload(photo, FitModeActualSize, {96, 96}, 180, result);
  EXPECT_EQ(result, (ImageSize{320, 240}));
  auto decoded = Decode(*half);
  EXPECT_EQ(SizeOf(*decoded), (ImageSize{320, 240}));
  EXPECT_TRUE(IsNear(PixelAt(*decoded, 300, 220), kRed));
  EXPECT_TRUE(IsNear(PixelAt(*decoded, 20, 20), kBlue));
  // The lossless turn is exact: the same as jpegtran's.
  if (pixova_test::HaveTool("jpegtran")) {
    const fs::path turned = dir_.Path() / "jpegtran.jpg";
    ASSERT_EQ(pixova_test::Run("jpegtran -rotate 180 -outfile " + Quote(turned.string()) + " " +
                               Quote(photo.string())),
              0);
    const auto expected = pixova_test::ReadFileBytes(turned.string());
    const auto reference = Decode(*com::MakeObject<com::MemoryStream>(expected));
    // Whole buffers are compared, stride included, so every row of both decodes must agree.
    EXPECT_EQ(std::vector<std::uint8_t>(
                  decoded->GetPixels(),
                  decoded->GetPixels() + decoded->GetStride() * decoded->GetHeight()),
              std::vector<std::uint8_t>(
                  reference->GetPixels(),
                  reference->GetPixels() + reference->GetStride() * reference->GetHeight()));
  }

  // A quarter turn swaps the sides to 240 x 320.
  const auto quarter = Upload(photo, FitModeActualSize, {96, 96}, 90, result);
  EXPECT_EQ(result, (ImageSize{240, 320}));
  EXPECT_EQ(SizeOf(*Decode(*quarter)), (ImageSize{240, 320}));
}

// A PNG at actual size is re-encoded as a JPEG of its own size, whatever the box. FF D8 is the
// JPEG start-of-image marker.
TEST_F(ThumbnailerTest, ActualSizeOfAnotherFormatIsReencoded) {
  if (!LibraryReadsPng()) GTEST_SKIP() << "the library reads no PNG yet";
  ImageSize result;
  const fs::path png = dir_.Path() / "actual.png";
  ASSERT_EQ(pixova_test::Run("convert -size 120x80 xc:red " + Quote(png.string())), 0);
  const auto encoded = Upload(png, FitModeActualSize, {10, 10}, 0, result);
  EXPECT_EQ(result, (ImageSize{120, 80}));
  const auto bytes = StreamBytes(*encoded);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(SizeOf(*Decode(*encoded)), (ImageSize{120, 80}));
}

// Plan takes the largest decode the requests need. The Width request's 400 x 300 of the 1600 x
// 1200 photo sets it, and the Icon request does not raise it. The decode happens on first use: not
// before the first request, and it is in place after each one.
TEST_F(ThumbnailerTest, SeveralThumbnailsShareOneDecodeAtTheLargestScale) {
  const fs::path photo = Jpeg("shared.jpg", 1600, 1200, "red");
  const shell::Pidl item = shell::Pidl::FromPath(photo);
  // Each entry sets only fitMode and box; the other request fields keep their defaults.
  const ThumbnailRequest requests[] = {
      {FitModeFit, {96, 96}}, {FitModeWidth, {400, 10}}, {FitModeIcon, {2000, 2000}}};
  const auto shared = SharedDecode::Plan(item, requests, 0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetDecodeBox(), (ImageSize{400, 300}));
  EXPECT_FALSE(shared->IsDecoded());
  const ImageSize expected[] = {{96, 72}, {400, 300}};
  // Only the first two requests are made; the Icon entry serves only to show it does not enlarge
  // the decode box.
  for (int n = 0; n < 2; ++n) {
    ThumbnailRequest request = requests[n];
    request.jpegQuality = 80;
    request.shared = shared.get();
    const auto [stream, result] = Thumbnailer::GetThumbnailForEverythingAsStream(item, request);
    EXPECT_EQ(result, expected[n]);
    const auto decoded = Decode(*stream);
    EXPECT_EQ(SizeOf(*decoded), expected[n]);
    EXPECT_TRUE(IsNear(PixelAt(*decoded, 10, 10), kRed));
    EXPECT_TRUE(shared->IsDecoded());
  }
  // One thumbnail to decode, or one served by the EXIF thumbnail, needs no shared decode.
  EXPECT_EQ(SharedDecode::Plan(item, std::span(requests, 1), 0), nullptr);
  AddExifThumbnail(photo, 160, 120, "blue");
  const ThumbnailRequest withExif[] = {{FitModeFit, {96, 96}}, {FitModeFit, {640, 640}}};
  EXPECT_EQ(SharedDecode::Plan(item, withExif, 0), nullptr);
  const ThumbnailRequest text[] = {{FitModeFit, {96, 96}}, {FitModeFit, {640, 640}}};
  EXPECT_EQ(SharedDecode::Plan(shell::Pidl::FromPath(Write("a.txt", "words")), text, 0), nullptr);
}

// A one-pixel checkerboard of 801 x 601 at full size; 96 wide gives 601 × 96 / 801 = 72.03, so 72
// rows. Each preview pixel must be mid grey within 4. Skipping source rows or columns would give
// light and dark stripes.
TEST_F(ThumbnailerTest, PreviewsOfTheFinestPatternAreItsMeanGrey) {
  if (!LibraryReadsPng()) GTEST_SKIP() << "the library reads no PNG yet";
  // A one-pixel checkerboard read at full size: every pixel must count, or the preview
  // shows stripes instead of grey.
  const fs::path pattern = dir_.Path() / "checker.png";
  ASSERT_EQ(pixova_test::Run("convert -size 801x601 pattern:gray50 " + Quote(pattern.string())), 0);
  // GetThumbnailFromPidl returns raw pixels, 4 bytes each in blue, green, red, alpha order, plus
  // the sizes.
  const ThumbnailPixels preview = Thumbnailer::GetThumbnailFromPidl(shell::Pidl::FromPath(pattern),
                                                                    Request(FitModeFit, {96, 96}));
  const std::vector<std::uint8_t>& pixels = preview.pixels;
  EXPECT_EQ(preview.size, (ImageSize{96, 72}));
  EXPECT_EQ(preview.originalSize, (ImageSize{801, 601}));
  ASSERT_EQ(pixels.size(), 96u * 72 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_TRUE(IsNear({pixels[i + 2], pixels[i + 1], pixels[i]}, {128, 128, 128}, 4)) << i / 4;
  }
}

// Each thumbnail made from the shared decode is compared with the same request made alone. They
// may differ a little, since the shared decode is made at a different scale, but on average by
// under half a level and never by more than 3.
TEST_F(ThumbnailerTest, ThumbnailsFromOneDecodeEqualEachMadeAlone) {
  // A photo-like picture: smooth shapes and fine noise, where any difference in the
  // reduction shows.
  const fs::path photo = dir_.Path() / "detail.jpg";
  // Plasma scaled up with Gaussian noise gives smooth areas and fine detail together. The fixed
  // seed makes the picture repeatable between runs.
  ASSERT_EQ(pixova_test::Run("convert -seed 3 -size 600x400 plasma:tomato-steelblue -resize "
                             "2400x1600! -attenuate 0.5 +noise Gaussian -quality 92 " +
                             Quote(photo.string())),
            0);
  const shell::Pidl item = shell::Pidl::FromPath(photo);
  const ThumbnailRequest requests[] = {
      {FitModeFit, {640, 480}}, {FitModeWidth, {320, 240}}, {FitModeFit, {96, 96}}};
  const auto shared = SharedDecode::Plan(item, requests, 0);
  ASSERT_NE(shared, nullptr);
  for (const ThumbnailRequest& request : requests) {
    ThumbnailRequest sharing = request;
    sharing.shared = shared.get();
    const std::unique_ptr<Pixova::BitmapData> together =
        Thumbnailer::GetThumbnailForEverythingAsBitmapData(item, sharing).bitmap;
    // Made with no shared decode, as the reference.
    const auto alone = Picture(photo, request.fitMode, request.box, false);
    ASSERT_EQ(SizeOf(*together), SizeOf(*alone));
    // The same reduction of slightly different decodes: a level or two apart at most.
    long total = 0;
    int largest = 0;
    for (std::uint32_t y = 0; y < alone->GetHeight(); ++y) {
      for (std::uint32_t i = 0; i < alone->GetWidth() * 4; ++i) {
        const int difference =
            std::abs(together->GetScanlineRef(y)[i] - alone->GetScanlineRef(y)[i]);
        total += difference;
        largest = std::max(largest, difference);
      }
    }
    const double mean = double(total) / (alone->GetWidth() * alone->GetHeight() * 3);
    EXPECT_LT(mean, 0.5) << request.box.width;
    EXPECT_LE(largest, 3) << request.box.width;
  }
  EXPECT_TRUE(shared->IsDecoded());
}

// For a 64 x 48 JPEG at 300 dpi with Make and Model set: the size, the format code (1 for this
// JPEG, 3 for the PNG test), the resolution, and the named EXIF values.
TEST_F(ThumbnailerTest, FactsAndExifValuesOfAnImage) {
  const fs::path photo = Jpeg("facts.jpg", 64, 48, "red", "-units PixelsPerInch -density 300");
  ASSERT_EQ(pixova_test::Run("exiftool -q -overwrite_original -Make=TestCam -Model=Model-7 " +
                             Quote(photo.string())),
            0);
  const shell::Pidl item = shell::Pidl::FromPath(photo);
  ImageSize original;
  std::int32_t format = 0;
  Thumbnailer::RetrieveOriginalImageSizeAndFileFormat(item, original, format);
  EXPECT_EQ(original, (ImageSize{64, 48}));
  EXPECT_EQ(format, 1);
  std::int32_t horizontal = 0, vertical = 0;
  Thumbnailer::RetrieveImageResolution(item, horizontal, vertical);
  EXPECT_EQ(horizontal, 300);
  EXPECT_EQ(vertical, 300);

  std::uint32_t make = 0, model = 0;
  ASSERT_TRUE(Pixova::ExifDataStorage::StringToKey(u"ExifMake", make));
  ASSERT_TRUE(Pixova::ExifDataStorage::StringToKey(u"ExifModel", model));
  // The middle key did not come from StringToKey and yields no entry. The two named keys come back
  // in the order asked, Model before Make.
  const std::vector<std::uint32_t> keys{model, 0xFFFFFFF0u, make};
  com::ComPtr<com::IStream> stream;
  ASSERT_EQ(Thumbnailer::OpenItemStream(item, &stream), com::S_OK);
  std::vector<ExifValue> values;
  Thumbnailer::RetrieveExifData(stream.Get(), keys, nullptr, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], (ExifValue{u"ExifModel", u"Model-7"}));
  EXPECT_EQ(values[1], (ExifValue{u"ExifMake", u"TestCam"}));
  // A null stream is refused with ArgumentException. OpenItemStream refuses a null out-pointer
  // with E_POINTER and the desktop, which has no file, with E_FAIL.
  EXPECT_THROW(Thumbnailer::RetrieveExifData(nullptr, keys, nullptr, values),
               Pixova::ArgumentException);
  EXPECT_EQ(Thumbnailer::OpenItemStream(item, nullptr), com::E_POINTER);
  EXPECT_EQ(Thumbnailer::OpenItemStream(shell::Pidl(), &stream), com::E_FAIL);
}

// A PNG has a size and format but no JPEG resolution, so RetrieveImageResolution throws. It has no
// EXIF, so RetrieveExifData throws too.
TEST_F(ThumbnailerTest, FactsOfAnImageWithoutExifOrJpegResolution) {
  if (!LibraryReadsPng()) GTEST_SKIP() << "the library reads no PNG yet";
  std::uint32_t make = 0;
  ASSERT_TRUE(Pixova::ExifDataStorage::StringToKey(u"ExifMake", make));
  const std::vector<std::uint32_t> keys{make};
  std::vector<ExifValue> values;
  ImageSize original;
  std::int32_t format = 0, horizontal = 0, vertical = 0;

  const fs::path png = dir_.Path() / "facts.png";
  ASSERT_EQ(pixova_test::Run("convert -size 30x20 xc:red " + Quote(png.string())), 0);
  Thumbnailer::RetrieveOriginalImageSizeAndFileFormat(shell::Pidl::FromPath(png), original, format);
  EXPECT_EQ(original, (ImageSize{30, 20}));
  EXPECT_EQ(format, 3);
  EXPECT_THROW(
      Thumbnailer::RetrieveImageResolution(shell::Pidl::FromPath(png), horizontal, vertical),
      Pixova::UnexpectedException);
  com::ComPtr<com::IStream> pngStream;
  ASSERT_EQ(Thumbnailer::OpenItemStream(shell::Pidl::FromPath(png), &pngStream), com::S_OK);
  // try/catch instead of EXPECT_THROW, so the exception's message can be checked as well.
  try {
    Thumbnailer::RetrieveExifData(pngStream.Get(), keys, nullptr, values);
    ADD_FAILURE() << "a file without EXIF data has no values";
  } catch (const Pixova::UnexpectedException& failure) {
    EXPECT_NE(failure.Message().find(u"No exif data found."), std::u16string::npos);
  }
}

// The picture is given as a QImage with a null first argument and saved at quality 100, so the
// decoded blue stays within 8 levels.
TEST_F(ThumbnailerTest, APictureIsSavedAsJpeg) {
  QImage image(50, 40, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 255));
  const fs::path file = dir_.Path() / "pasted.jpg";
  Thumbnailer::SaveHBitmapAsJpegToFile(nullptr, &image, file.string().c_str(), 100);
  const auto stream = com::MakeObject<com::MemoryStream>(pixova_test::ReadFileBytes(file.string()));
  const auto decoded = Decode(*stream);
  EXPECT_EQ(SizeOf(*decoded), (ImageSize{50, 40}));
  EXPECT_TRUE(IsNear(PixelAt(*decoded, 25, 20), kBlue, 8));

  // A null image or a null path raises ArgumentException. An empty QImage passes that check but
  // fails later with UnexpectedException.
  EXPECT_THROW(Thumbnailer::SaveHBitmapAsJpegToFile(nullptr, nullptr, file.string().c_str(), 90),
               Pixova::ArgumentException);
  EXPECT_THROW(Thumbnailer::SaveHBitmapAsJpegToFile(nullptr, &image, nullptr, 90),
               Pixova::ArgumentException);
  const QImage empty;
  EXPECT_THROW(Thumbnailer::SaveHBitmapAsJpegToFile(nullptr, &empty, file.string().c_str(), 90),
               Pixova::UnexpectedException);
}

// In user mode, progress during the upload must land inside the user range of 1000 to 3000 out of
// 10000. The 800 x 600 photo turned 90 is 600 x 800, which fits 200 as 150 x 200.
TEST_F(ThumbnailerTest, AnAbortStopsAndProgressFillsTheRange) {
  const fs::path photo = Jpeg("abort.jpg", 800, 600, "red");
  Pixova::ProgressHost host;
  host.SetProgressUserMode(true);
  host.SetProgressMaxValue(10000);
  host.SetUserProgressMinValue(1000);
  host.SetUserProgressMaxValue(3000);
  ImageSize result;
  Upload(photo, FitModeFit, {200, 200}, 90, result, false, &host);
  EXPECT_EQ(result, (ImageSize{150, 200}));
  EXPECT_GT(host.GetProgressCurValue(), 1000);
  EXPECT_LE(host.GetProgressCurValue(), 3000);

  // Once the host is aborted, the next upload stops with AbortedException instead of returning a
  // stream.
  host.SetAbort(true);
  EXPECT_THROW(Upload(photo, FitModeFit, {200, 200}, 0, result, false, &host),
               Pixova::AbortedException);
}

// A missing file fails when its stream is opened, and the message names that step.
TEST_F(ThumbnailerTest, AFileThatCannotBeOpenedIsAnError) {
  ImageSize result;
  try {
    Upload(dir_.Path() / "gone.jpg", FitModeFit, {96, 96}, 0, result);
    ADD_FAILURE() << "no thumbnail of a missing file";
  } catch (const Pixova::UnexpectedException& failure) {
    EXPECT_NE(failure.Message().find(u"Error retrieving object's stream data reference."),
              std::u16string::npos);
  }
}

// The command line prints the size as "W x H" and exits with 0. It exits with 2 for the unusable
// box 0x5 and with 1 for a missing input. stderr is discarded in the failing runs.
TEST_F(ThumbnailerTest, PixovaThumbnailWritesTheUploadThumbnail) {
  const fs::path photo = Jpeg("cli.jpg", 800, 600, "red");
  const fs::path out = dir_.Path() / "cli-out.jpg";
  const std::string program = Quote(pixova_test::PixovaProgram()) + " thumbnail ";
  int status = -1;
  EXPECT_EQ(RunCommand(program + Quote(photo.string()) + " " + Quote(out.string()) +
                           " --box 200x200 --angle 90 --quality 60",
                       &status),
            "150 x 200\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RunCommand("identify -format %wx%h " + Quote(out.string())), "150x200");
  RunCommand(program + Quote(photo.string()) + " " + Quote(out.string()) + " --box 0x5 2>/dev/null",
             &status);
  EXPECT_EQ(status, 2);
  RunCommand(program + Quote((dir_.Path() / "gone.jpg").string()) + " " + Quote(out.string()) +
                 " 2>/dev/null",
             &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace thumbnails
