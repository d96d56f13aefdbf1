/*
 * Checks LosslessJpegTransform against the libjpeg command-line tools. ImageMagick and cjpeg make
 * the pictures in a temporary folder for each test. The transform reads and writes them through
 * file streams, and djpeg decodes the results so their pixels can be compared byte for byte with
 * jpegtran's output for the same flip, rotate, crop or drop. Every use of the transform follows
 * the same order: Open, SetMode, the setters for that mode, then ApplyTransform. Other tests check
 * which metadata markers survive, which arguments and pixel formats are refused, and that a
 * refused replacement writes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "TestFiles.h"
#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "platform/com/InPlaceFileStream.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Netpbm;
using pixova_test::Quote;
using test::Bytes;

// A Netpbm picture as the bitmap the JPEG decoder would give for it.
std::shared_ptr<BitmapData> BitmapFromNetpbm(const Netpbm& picture) {
  // A depth of 1 becomes an 8-bit gray bitmap; any other depth is read as three samples per pixel.
  const bool gray = picture.depth == 1;
  auto bitmap = std::make_shared<BitmapData>(picture.width, picture.height,
                                             gray ? Format8bppGrayscale : Format24bppRgb);
  // The width is widened to size_t before the multiply. For example, a 40-pixel colour row is 40 *
  // 3 = 120 bytes.
  const std::size_t rowBytes = std::size_t{picture.width} * picture.depth;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* row = bitmap->GetScanlineRef(y);
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes, row);
    if (!gray) {
      // Netpbm stores R,G,B; swapping the first and third byte of each pixel gives B,G,R for the
      // bitmap's 24-bit rows.
      for (std::size_t x = 0; x < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
    }
  }
  return bitmap;
}

// jpegtran's options for each flip-and-rotate code.
const char* const kJpegtranOptions[] = {
    "",           "-rotate 90",     "-rotate 180", "-rotate 270", "-flip horizontal",
    "-transpose", "-flip vertical", "-transverse"};

// Each test gets its own temporary folder, and counter_ gives every produced file a distinct name
// within it.
class LosslessJpegTransformTest : public ::testing::Test {
 protected:
  // A photo-like JPEG made by cjpeg with the given options.
  std::filesystem::path MakeJpeg(const std::string& name, int width, int height,
                                 const std::string& cjpegOptions) {
    const auto ppm = dir_.Path() / (name + ".ppm");
    const auto jpg = dir_.Path() / (name + ".jpg");
    // The fixed seed makes the plasma the same on every run. The optional returned by Run is true
    // only when the command exited with status 0.
    EXPECT_TRUE(test::Run("convert -seed 3 -size " + std::to_string(width) + "x" +
                          std::to_string(height) + " plasma:fuchsia-teal " + Quote(ppm)));
    EXPECT_TRUE(
        test::Run("cjpeg -quality 85 " + cjpegOptions + " " + Quote(ppm) + " > " + Quote(jpg)));
    return jpg;
  }

  // Writes a new out-N.jpg for each call. The crop rectangle defaults to empty and is passed even
  // in modes that do not crop.
  std::filesystem::path Apply(const std::filesystem::path& source, std::int32_t mode,
                              std::int32_t code, LosslessJpegTransform::Rectangle crop = {}) {
    const auto out = dir_.Path() / ("out-" + std::to_string(counter_++) + ".jpg");
    auto input = com::InPlaceFileStream::Open(source.string(), com::InPlaceFileStream::Mode::Read);
    auto output = com::InPlaceFileStream::Open(out.string(), com::InPlaceFileStream::Mode::Create);
    LosslessJpegTransform transform;
    // Open must come first: the tests below expect ApplyTransform on an unopened transform to
    // throw NotInitializedException.
    transform.Open(input.Get());
    transform.SetMode(mode);
    transform.SetFlipRotate(code);
    transform.SetCropRectangle(crop);
    transform.ApplyTransform(output.Get());
    return out;
  }

  // A Netpbm picture made by ImageMagick: a colour plasma, or its gray version.
  std::filesystem::path MakePicture(const std::string& name, int width, int height, bool gray,
                                    const std::string& colours) {
    const auto path = dir_.Path() / (name + (gray ? ".pgm" : ".ppm"));
    // Seed 11 differs from MakeJpeg's. Writing at -depth 8 gives ReadNetpbm one byte per sample,
    // and the gray version is written as a .pgm.
    EXPECT_TRUE(test::Run("convert -seed 11 -size " + std::to_string(width) + "x" +
                          std::to_string(height) + " plasma:" + colours +
                          (gray ? " -colorspace Gray " : " ") + "-depth 8 " + Quote(path)));
    return path;
  }

  std::filesystem::path Cjpeg(const std::filesystem::path& picture, const std::string& options) {
    const auto jpg = dir_.Path() / ("cjpeg-" + std::to_string(counter_++) + ".jpg");
    // Quality 85 matches MakeJpeg, so a patch and its source are coded at the same setting.
    EXPECT_TRUE(
        test::Run("cjpeg -quality 85 " + options + " " + Quote(picture) + " > " + Quote(jpg)));
    return jpg;
  }

  std::filesystem::path Replace(const std::filesystem::path& source,
                                std::shared_ptr<const BitmapData> bitmap, std::int64_t x,
                                std::int64_t y) {
    const auto out = dir_.Path() / ("out-" + std::to_string(counter_++) + ".jpg");
    auto input = com::InPlaceFileStream::Open(source.string(), com::InPlaceFileStream::Mode::Read);
    auto output = com::InPlaceFileStream::Open(out.string(), com::InPlaceFileStream::Mode::Create);
    LosslessJpegTransform transform;
    transform.Open(input.Get());
    transform.SetMode(LosslessJpegTransform::kModeReplace);
    // The bitmap is moved into the transform; the offset is in pixels of the source picture.
    transform.SetReplacementBitmap(std::move(bitmap));
    transform.SetReplacementOffset(x, y);
    transform.ApplyTransform(output.Get());
    return out;
  }

  // The decode with each chroma sample kept to its own pixels, so that replaced blocks
  // touch no pixel outside their cells.
  Netpbm DecodeBlockwise(const std::filesystem::path& jpeg) {
    const auto pnm = dir_.Path() / ("blockwise-" + std::to_string(counter_++) + ".pnm");
    // -nosmooth turns off fancy upsampling, so each chroma sample reaches only the pixels of its
    // own cell. -dct int fixes the inverse DCT, so two files decode the same way.
    EXPECT_TRUE(test::Run("djpeg -dct int -nosmooth -outfile " + Quote(pnm) + " " + Quote(jpeg)));
    return pixova_test::ReadNetpbm(pnm.string());
  }

  // The decoded pixels, as djpeg writes them.
  Bytes Pixels(const std::filesystem::path& jpeg) {
    const auto ppm = dir_.Path() / "pixels.pnm";
    // Every call overwrites the same pixels.pnm and reads it back at once. The whole file, header
    // included, is compared, so the dimensions count too. A failed djpeg gives empty bytes.
    if (!test::Run("djpeg -dct int -outfile " + Quote(ppm) + " " + Quote(jpeg))) return {};
    Bytes pixels = pixova_test::ReadFileBytes(ppm);
    // Any real decode is larger than 100 bytes, so this catches an empty or truncated output.
    EXPECT_GT(pixels.size(), 100u);
    return pixels;
  }

  Bytes Jpegtran(const std::filesystem::path& source, const std::string& options) {
    const auto out = dir_.Path() / ("jpegtran-" + std::to_string(counter_++) + ".jpg");
    // jpegtran's output gets its own numbered file and is then decoded with the same djpeg
    // settings as Pixels.
    EXPECT_TRUE(test::Run("jpegtran " + options + " " + Quote(source) + " > " + Quote(out)));
    return Pixels(out);
  }

  // Declared before dir_, so it is destroyed after the folder.
  LibraryScope library_;
  testsupport::TempFolder dir_;
  int counter_ = 0;
};

// Every size is a whole number of cells for its sampling: 64x48 for 2x2 (16x16 cells), 48x32 for
// 2x1 (16x8), 40x24 for 1x1 and 32x16 for gray (8x8). jpegtran's -trim therefore drops nothing, so
// its result is the full transformed picture.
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
      EXPECT_EQ(Pixels(out), Jpegtran(source, std::string(kJpegtranOptions[code]) + " -trim"));
    }
  }
}

TEST_F(LosslessJpegTransformTest, PartialEdgeBlocksStayAsJpegtranLeavesThemWithoutTrimming) {
  // 61x45 with 2x2 sampling is not a multiple of the 16x16 cell, so the right and bottom cells are
  // partial. Code 0 is skipped because it changes nothing.
  const auto source = MakeJpeg("odd", 61, 45, "-sample 2x2");
  for (int code = 1; code < 8; ++code) {
    SCOPED_TRACE(code);
    const auto out = Apply(source, LosslessJpegTransform::kModeFlipRotate, code);
    EXPECT_EQ(Pixels(out), Jpegtran(source, kJpegtranOptions[code]));
    // Codes 1, 3, 5 and 7 map to rotate 90, rotate 270, transpose and transverse; all four swap
    // width and height.
    const bool turns = code == 1 || code == 3 || code == 5 || code == 7;
    // Comparing the optional with a string is true only when exiftool succeeded and printed
    // exactly that size.
    EXPECT_EQ(test::Run("exiftool -s3 -ImageSize " + Quote(out)), turns ? "45x61" : "61x45");
  }
}

TEST_F(LosslessJpegTransformTest, CropMovesTheCornerToTheSamplingGrid) {
  const auto source = MakeJpeg("crop", 80, 64, "-sample 2x2");
  // (20, 18)-(49, 37) starts at (16, 16) and grows by 4 and 2.
  const auto out = Apply(source, LosslessJpegTransform::kModeCrop, 0, {20, 18, 49, 37});
  // The far corner is inclusive: 49 - 16 + 1 = 34 wide and 37 - 16 + 1 = 22 high.
  EXPECT_EQ(test::Run("exiftool -s3 -ImageSize " + Quote(out)), "34x22");
  EXPECT_EQ(Pixels(out), Jpegtran(source, "-crop 34x22+16+16"));
  // Copy.
  EXPECT_EQ(Pixels(Apply(source, LosslessJpegTransform::kModeNone, 0)), Pixels(source));

  // The bad rectangles cover a negative left edge, a right edge at column 80 in a picture whose
  // last column is 79, a corner past both edges, and a right edge before the left one.
  for (const LosslessJpegTransform::Rectangle bad :
       {LosslessJpegTransform::Rectangle{-1, 0, 10, 10},
        {0, 0, 80, 10},
        {70, 60, 80, 64},
        {10, 10, 5, 20}}) {
    EXPECT_THROW(Apply(source, LosslessJpegTransform::kModeCrop, 0, bad),
                 ArgumentOutOfRangeException);
  }
}

TEST_F(LosslessJpegTransformTest, KeepsExifIptcAndProfileOnceAndDropsComments) {
  const auto source = MakeJpeg("markers", 64, 48, "-sample 2x2");
  std::string profileOption;
  const auto profileSample = test::TestData("jpeg/icc_profile_big.jpg");
  const auto icc = dir_.Path() / "profile.icc";
  // Without the shared sample the test runs without a profile and skips the profile checks.
  if (profileSample) {
    ASSERT_TRUE(
        test::Run("exiftool -b -ICC_Profile " + Quote(*profileSample) + " > " + Quote(icc)));
    // exiftool's "<=" form sets the tag from the contents of the named file.
    profileOption = " '-ICC_Profile<=" + icc.string() + "'";
  }
  ASSERT_TRUE(
      test::Run("exiftool -q -overwrite_original -Make=Lossless -Orientation#=6 "
                "-Keywords=one -Keywords=two -Comment=dropme -XMP:Title=gone" +
                profileOption + " " + Quote(source)));

  // Code 1 is a 90-degree rotation, so the orientation tag checked below could have been affected.
  const auto out = Apply(source, LosslessJpegTransform::kModeFlipRotate, 1);
  EXPECT_EQ(test::Run("exiftool -s3 -Make " + Quote(out)), "Lossless");
  // The pixels were turned, but the orientation value 6 is carried over unchanged.
  EXPECT_EQ(test::Run("exiftool -s3 -n -Orientation " + Quote(out)), "6");  // as parsed
  EXPECT_EQ(test::Run("exiftool -s3 -sep , -Keywords " + Quote(out)), "one,two");
  EXPECT_EQ(test::Run("exiftool -s3 -Comment " + Quote(out)), "");
  EXPECT_EQ(test::Run("exiftool -s3 -XMP:Title " + Quote(out)), "");
  const Bytes written = pixova_test::ReadFileBytes(out);
  // Exactly one APP1 means the EXIF segment was kept and the XMP segment, which exiftool also
  // writes as APP1, was not. 0xED is the APP13 that holds IPTC keywords, and 0xFE is a comment
  // segment.
  EXPECT_EQ(test::MarkerPayloads(written, 0xE1).size(), 1u);
  EXPECT_EQ(test::MarkerPayloads(written, 0xED).size(), 1u);
  EXPECT_TRUE(test::MarkerPayloads(written, 0xFE).empty());
  if (profileSample) {
    const auto copied = dir_.Path() / "copied.icc";
    ASSERT_TRUE(test::Run("exiftool -b -ICC_Profile " + Quote(out) + " > " + Quote(copied)));
    EXPECT_EQ(pixova_test::ReadFileBytes(copied), pixova_test::ReadFileBytes(icc));
    // 6 * 65,519 = 393,114 bytes, which leaves 6,674 bytes for a seventh APP2 segment.
    EXPECT_EQ(test::MarkerPayloads(written, 0xE2).size(), 7u);  // 399,788 bytes in 65,519 pieces
  }
  EXPECT_EQ(Pixels(out), Jpegtran(source, "-rotate 90"));
}

TEST_F(LosslessJpegTransformTest, RefusesBadArgumentsAndDamagedFiles) {
  LosslessJpegTransform transform;
  EXPECT_THROW(transform.Open(nullptr), ArgumentNullPointerException);
  auto sink = com::MakeObject<com::MemoryStream>();
  // Nothing has been opened yet.
  EXPECT_THROW(transform.ApplyTransform(sink.Get()), NotInitializedException);
  // A null sink throws ArgumentNullPointerException even though the transform is not opened, so
  // the null check comes before the initialization check.
  EXPECT_THROW(transform.ApplyTransform(nullptr), ArgumentNullPointerException);
  // -1 and 8 are the values just outside codes 0 to 7.
  for (int bad : {-1, 8}) {
    try {
      transform.SetFlipRotate(bad);
      ADD_FAILURE();
    } catch (const ArgumentException& e) {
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
  // Files holding only the first 0, 3 or 100 bytes are all refused when opened.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{100}}) {
    const auto path = dir_.Path() / "cut.jpg";
    pixova_test::WriteFileBytes(
        path, Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto input = com::InPlaceFileStream::Open(path.string(), com::InPlaceFileStream::Mode::Read);
    EXPECT_THROW(transform.Open(input.Get()), MediaCorruptedException) << cut;
  }
  // A file cut inside its data is finished by libjpeg's end-of-data handling.
  const auto path = dir_.Path() / "short.jpg";
  // Dropping the last 200 bytes also drops the end-of-image marker.
  pixova_test::WriteFileBytes(path, Bytes(jpeg.begin(), jpeg.end() - 200));
  EXPECT_NO_THROW(Apply(path, LosslessJpegTransform::kModeFlipRotate, 2));
}

struct Sampling {
  const char* name;
  const char* cjpegOptions;
  bool gray;
  // This is the MCU size: 8 times the largest sampling factor in each direction. For example, 4x1
  // gives 32x8.
  int cellWidth, cellHeight;  // pixels of one sampling-grid cell
};
constexpr Sampling kSamplings[] = {{"420", "-sample 2x2", false, 16, 16},
                                   {"422 progressive", "-sample 2x1 -progressive", false, 16, 8},
                                   {"411", "-sample 4x1", false, 32, 8},
                                   {"444", "-sample 1x1", false, 8, 8},
                                   {"gray", "-grayscale", true, 8, 8}};

// The replacement is expected to start at the cell containing (x, y), not at (x, y) itself. Pixels
// outside the whole cells it covers must stay identical, and the patch's own pixels must equal the
// decode of the patch coded alone.
TEST_F(LosslessJpegTransformTest, ReplacedRegionDecodesAsThePatchAndTheRestStaysBitForBit) {
  const struct {
    int imageWidth, imageHeight;
    int patchWidth, patchHeight;
    int x, y;
  } placements[] = {
      {96, 80, 40, 24, 27, 35},  // unaligned corner, partial cells at the patch's far edges
      {90, 70, 26, 22, 64, 48},  // ends on the picture's partial last cells
      {64, 48, 64, 48, 0, 0},    // the whole picture
      {1, 1, 1, 1, 0, 0},        // one pixel, in a cell of padding
  };
  for (const Sampling& sampling : kSamplings) {
    for (const auto& place : placements) {
      SCOPED_TRACE(std::string(sampling.name) + " at " + std::to_string(place.x) + "," +
                   std::to_string(place.y));
      const auto source = Cjpeg(
          MakePicture("source", place.imageWidth, place.imageHeight, sampling.gray, "fuchsia-teal"),
          sampling.cjpegOptions);
      const auto patchPicture =
          MakePicture("patch", place.patchWidth, place.patchHeight, sampling.gray, "gold-navy");
      const Netpbm patchPixels = pixova_test::ReadNetpbm(patchPicture.string());
      const auto out = Replace(source, BitmapFromNetpbm(patchPixels), place.x, place.y);

      const Netpbm before = DecodeBlockwise(source);
      const Netpbm after = DecodeBlockwise(out);
      // The patch's own JPEG at the source's quality and sampling.
      const Netpbm patch = DecodeBlockwise(Cjpeg(patchPicture, sampling.cjpegOptions));
      ASSERT_EQ(after.width, before.width);
      ASSERT_EQ(after.height, before.height);
      ASSERT_EQ(after.depth, before.depth);
      // Rounds up to a whole number of cells; for example, roundUp(40, 16) = 55 / 16 * 16 = 48.
      const auto roundUp = [](int n, int cell) { return (n + cell - 1) / cell * cell; };
      // Snaps the offset down to the sampling grid, the same way the transform is expected to
      // place the patch.
      const int left = place.x - place.x % sampling.cellWidth;
      const int top = place.y - place.y % sampling.cellHeight;
      const int right = left + roundUp(place.patchWidth, sampling.cellWidth);
      const int bottom = top + roundUp(place.patchHeight, sampling.cellHeight);
      int outsideDiffer = 0, insideDiffer = 0, outside = 0, inside = 0;
      for (int y = 0; y < static_cast<int>(after.height); ++y) {
        for (int x = 0; x < static_cast<int>(after.width); ++x) {
          const std::size_t at = (std::size_t(y) * after.width + x) * after.depth;
          const auto pixel = [&](const Netpbm& image, std::size_t offset) {
            return Bytes(image.pixels.begin() + offset,
                         image.pixels.begin() + offset + image.depth);
          };
          // Outside the covered cells every pixel must equal the source's, bit for bit.
          if (x < left || x >= right || y < top || y >= bottom) {
            ++outside;
            outsideDiffer += pixel(after, at) != pixel(before, at);
          } else if (x - left < place.patchWidth && y - top < place.patchHeight) {
            ++inside;
            const std::size_t patchAt =
                (std::size_t(y - top) * patch.width + (x - left)) * patch.depth;
            insideDiffer += pixel(after, at) != pixel(patch, patchAt);
          }
        }
      }
      EXPECT_EQ(outsideDiffer, 0) << "of " << outside;
      // A full count shows that the whole patch landed inside the picture after snapping.
      EXPECT_EQ(inside, place.patchWidth * place.patchHeight);
      EXPECT_EQ(insideDiffer, 0) << "of " << inside;
    }
  }
}

// At (32, 32) a 32x16 patch covers whole cells for every sampling in kSamplings, even 411's 32x8.
// That makes jpegtran -drop a like-for-like reference.
TEST_F(LosslessJpegTransformTest, WholeCellReplacementMatchesJpegtranDrop) {
  for (const Sampling& sampling : kSamplings) {
    SCOPED_TRACE(sampling.name);
    // Each sampling gets a new 80x64 source with the same plasma.
    const auto source =
        Cjpeg(MakePicture("source", 80, 64, sampling.gray, "fuchsia-teal"), sampling.cjpegOptions);
    const auto patchPicture = MakePicture("patch", 32, 16, sampling.gray, "gold-navy");
    const auto out =
        Replace(source, BitmapFromNetpbm(pixova_test::ReadNetpbm(patchPicture.string())), 32, 32);
    const auto patch = Cjpeg(patchPicture, sampling.cjpegOptions);
    // Smooth upsampling included: the whole picture decodes as jpegtran's.
    EXPECT_EQ(Pixels(out), Jpegtran(source, "-drop +32+32 " + Quote(patch)));
  }
}

TEST_F(LosslessJpegTransformTest, CmykReplacementKeepsTheInvertedConvention) {
  // ImageMagick writes Adobe-style CMYK JPEG, which the decoder hands out inverted.
  const auto cmykJpeg = [&](const std::string& name, const std::string& size,
                            const std::string& colours) {
    const auto path = dir_.Path() / (name + ".jpg");
    EXPECT_TRUE(test::Run("convert -seed 11 -size " + size + " plasma:" + colours +
                          " -colorspace CMYK -sampling-factor 1x1 -quality 85 " + Quote(path)));
    return path;
  };
  // ImageMagick's decode as plain C, M, Y, K bytes.
  const auto cmykBytes = [&](const std::filesystem::path& jpeg) {
    const auto raw = dir_.Path() / "pixels.cmyk";
    EXPECT_TRUE(test::Run("convert " + Quote(jpeg) + " -depth 8 cmyk:" + Quote(raw)));
    return pixova_test::ReadFileBytes(raw);
  };
  const auto source = cmykJpeg("source", "64x48", "fuchsia-teal");
  const auto patchJpeg = cmykJpeg("patch", "24x16", "gold-navy");
  // The patch is decoded by the library itself, so the bitmap carries whatever CMYK convention the
  // decoder uses.
  const auto decoder = MetaData::CreateRead(patchJpeg.string().c_str());
  MetaDataItem frame(ItemFrame);
  decoder->GetItem(frame);
  const auto patch = frame.Get<std::shared_ptr<BitmapData>>();
  ASSERT_EQ(patch->GetPixelFormat(), Format32bppCmyk);

  const Bytes before = cmykBytes(source);
  // With 1x1 sampling the cells are 8x8, so (8, 16) is already on the grid and the patch lands
  // exactly there.
  const Bytes after = cmykBytes(Replace(source, patch, 8, 16));
  const Bytes expected = cmykBytes(patchJpeg);
  ASSERT_EQ(after.size(), before.size());
  int outsideDiffer = 0;
  int largest = 0;
  long total = 0;
  for (std::size_t y = 0; y < 48; ++y) {
    for (std::size_t x = 0; x < 64 * 4; ++x) {
      const std::size_t at = y * 64 * 4 + x;
      // Rows 16 to 31 and pixels 8 to 31 (bytes 32 to 127 of a row) are the patch's 16 rows of 24
      // CMYK pixels.
      if (y >= 16 && y < 32 && x >= 8 * 4 && x < 32 * 4) {
        // This is the patch row (y - 16) at 24 * 4 bytes per row, shifted left by the 32 bytes
        // before the patch.
        const int wanted = expected[(y - 16) * 24 * 4 + x - 8 * 4];
        largest = std::max(largest, std::abs(after[at] - wanted));
        total += std::abs(after[at] - wanted);
      } else {
        outsideDiffer += after[at] != before[at];
      }
    }
  }
  EXPECT_EQ(outsideDiffer, 0);
  // Decoded and coded again with the same tables: close, not identical (about 1 on average).
  // A wrong inversion or channel order is off by about 150 on average.
  EXPECT_LE(total, 3 * 24 * 16 * 4);
  EXPECT_LE(largest, 32);
}

TEST_F(LosslessJpegTransformTest, ReplacementErrorsWriteNothing) {
  const auto colour = Cjpeg(MakePicture("colour", 90, 70, false, "fuchsia-teal"), "-sample 2x2");
  const auto gray = Cjpeg(MakePicture("gray", 90, 70, true, "fuchsia-teal"), "-grayscale");
  const auto rgb16 = std::make_shared<BitmapData>(16, 16, Format24bppRgb);
  const auto gray16 = std::make_shared<BitmapData>(16, 16, Format8bppGrayscale);
  const auto argb16 = std::make_shared<BitmapData>(16, 16, Format32bppArgb);
  const auto wide = std::make_shared<BitmapData>(91, 8, Format24bppRgb);
  // Adding the bitmap's size to this offset overflows int64; the case expects a range error naming
  // "bitmap".
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  enum class Error { NotInitialized, OutOfRange, PixelFormat };
  const struct {
    const char* what;
    const std::filesystem::path& source;
    std::shared_ptr<BitmapData> bitmap;
    std::int64_t x, y;
    Error error;
    // The text expected somewhere in the exception's message; it is left unchecked for
    // pixel-format errors.
    const char16_t* name;
  } cases[] = {
      {"no bitmap", colour, nullptr, 0, 0, Error::NotInitialized, u"ReplacementBitmap"},
      {"empty bitmap", colour, std::make_shared<BitmapData>(), 0, 0, Error::NotInitialized,
       u"ReplacementBitmap"},
      {"negative x", colour, rgb16, -1, 0, Error::OutOfRange, u"offset"},
      {"negative y", colour, rgb16, 0, -16, Error::OutOfRange, u"offset"},
      {"one pixel past the right", colour, rgb16, 75, 0, Error::OutOfRange, u"bitmap"},
      {"one pixel past the bottom", gray, gray16, 0, 55, Error::OutOfRange, u"bitmap"},
      {"wider than the picture", colour, wide, 0, 0, Error::OutOfRange, u"bitmap"},
      {"far away", colour, rgb16, kHuge, kHuge, Error::OutOfRange, u"bitmap"},
      {"gray on colour", colour, gray16, 0, 0, Error::PixelFormat, u""},
      {"colour on gray", gray, rgb16, 0, 0, Error::PixelFormat, u""},
      {"alpha on colour", colour, argb16, 0, 0, Error::PixelFormat, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto input =
        com::InPlaceFileStream::Open(c.source.string(), com::InPlaceFileStream::Mode::Read);
    LosslessJpegTransform transform;
    transform.Open(input.Get());
    transform.SetMode(LosslessJpegTransform::kModeReplace);
    // A null or empty bitmap is accepted here; the error only comes from ApplyTransform.
    transform.SetReplacementBitmap(c.bitmap);
    transform.SetReplacementOffset(c.x, c.y);
    auto sink = com::MakeObject<com::MemoryStream>();
    try {
      transform.ApplyTransform(sink.Get());
      ADD_FAILURE() << "no exception";
    } catch (const NotInitializedException& e) {
      EXPECT_EQ(c.error, Error::NotInitialized);
      EXPECT_NE(e.Message().find(c.name), std::u16string::npos);
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(c.error, Error::OutOfRange);
      EXPECT_NE(e.Message().find(c.name), std::u16string::npos);
    } catch (const UnsupportedPixelFormatException&) {
      EXPECT_EQ(c.error, Error::PixelFormat);
    }
    // Every refused case must leave the sink empty, so each check must run before any byte is
    // written.
    EXPECT_TRUE(sink->Data().empty());
  }
  // The last pixel still fits.
  EXPECT_NO_THROW(Replace(colour, rgb16, 74, 54));

  // A failed application leaves the transform usable: the next ones write the same file.
  auto input = com::InPlaceFileStream::Open(colour.string(), com::InPlaceFileStream::Mode::Read);
  LosslessJpegTransform transform;
  transform.Open(input.Get());
  transform.SetMode(LosslessJpegTransform::kModeReplace);
  transform.SetReplacementBitmap(rgb16);
  // 80 + 16 = 96 is past the width of 90, so this first application is refused.
  transform.SetReplacementOffset(80, 0);
  auto refused = com::MakeObject<com::MemoryStream>();
  EXPECT_THROW(transform.ApplyTransform(refused.Get()), ArgumentOutOfRangeException);
  transform.SetReplacementOffset(16, 16);
  auto first = com::MakeObject<com::MemoryStream>();
  auto second = com::MakeObject<com::MemoryStream>();
  transform.ApplyTransform(first.Get());
  transform.ApplyTransform(second.Get());
  EXPECT_FALSE(first->Data().empty());
  // Two applications after one Open must give identical bytes, so a transform can be applied more
  // than once.
  EXPECT_EQ(first->Data(), second->Data());
}

}  // namespace
}  // namespace Pixova
