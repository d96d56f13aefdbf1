/*
 * Checks that the library's decode of a file made by an outside tool equals a reference decode of
 * the same file. Each MadeCase gives the command that makes the file. The test puts the file's
 * temporary path in place of OUT and the rose-with-alpha expression in place of ROSE_ALPHA, then
 * runs the command under bash with pipefail. It passes the case's name, tolerance, opacity and
 * reference options to ExpectSameAsReference. Cases with no referenceCommand take
 * ExpectSameAsReference's default reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/pixova/codecs/ReferenceDecode.h"
#include "tests/pixova/support/ImageFiles.h"

namespace {

using pixova_test::Opacity;
using pixova_test::Quote;
using pixova_test::ReferenceCase;

// A file made by another tool from ImageMagick's built-in rose picture; `OUT` in the
// command stands for the file made. The reference decodes the same file.
struct MadeCase {
  // This also names the instantiated test, so it must be unique and use only the characters test
  // names allow.
  const char* name;
  // The made file takes this extension, e.g. made.pcx.
  const char* extension;
  // Run under bash; OUT and ROSE_ALPHA are replaced before it runs, and OUT.png-style names reuse
  // OUT as a scratch prefix.
  const char* command;
  // Passed on as the ReferenceCase tolerance: 0 for most cases, 1 for the 16-bit, CMYK and palette
  // TIFF cases, and 7 for Bmp565.
  int tolerance;
  Opacity opacity;
  // Set only for the CMYK cases, PsdCmyk and TiffCmyk.
  bool referenceToRgb;
  // Set only for Pcx1Bit, which is made from a bilevel PBM.
  bool netpbmReference = false;
  // Null leaves the reference decode to ExpectSameAsReference. When given, IN stands for the made
  // file and OUT for the PAM it must write.
  const char* referenceCommand = nullptr;
};

// The decodes of the formats' own libraries, as Netpbm files.
constexpr const char* kDwebp = "dwebp -quiet -pam IN -o OUT";
// heif-convert writes PNG, and convert makes it an 8-bit PAM like the other references.
constexpr const char* kHeifConvert = "heif-convert IN OUT.png && convert OUT.png -depth 8 pam:OUT";
constexpr const char* kAvifdec = "avifdec -d 8 IN OUT.png && convert OUT.png -depth 8 pam:OUT";

// Stands for the rose with an alpha gradient in the commands, for formats that keep alpha.
constexpr std::string_view kRoseAlphaName = "ROSE_ALPHA";
// The gradient is made 70 x 46 to match the rose, so CopyOpacity gives every pixel an alpha, from
// white at the top to black at the bottom.
constexpr std::string_view kRoseAlpha =
    "rose: \\( -size 70x46 gradient:white-black \\) -compose CopyOpacity -composite";

// The unnamed fields keep their defaults, so netpbmReference is false and referenceCommand is null
// unless given.
const MadeCase kMadeCases[] = {
    {"Pcx24Bit", "pcx", "convert rose: ppm:- | ppmtopcx -24bit > OUT", 0, Opacity::kOpaque, false},
    {"Pcx8Bit", "pcx", "convert rose: -colors 200 ppm:- | ppmtopcx -8bit > OUT", 0,
     Opacity::kOpaque, false},
    {"Pcx4Planes", "pcx", "convert rose: -colors 16 ppm:- | ppmtopcx -planes 4 > OUT", 0,
     Opacity::kOpaque, false},
    {"Pcx3Planes", "pcx", "convert rose: -colors 8 ppm:- | ppmtopcx -planes 3 > OUT", 0,
     Opacity::kOpaque, false},
    {"Pcx4BitPacked", "pcx", "convert rose: -colors 16 ppm:- | ppmtopcx -packed > OUT", 0,
     Opacity::kOpaque, false},
    {"Pcx2BitPacked", "pcx", "convert rose: -colors 4 ppm:- | ppmtopcx -packed > OUT", 0,
     Opacity::kOpaque, false},
    {"Pcx1Bit", "pcx", "convert rose: -monochrome pbm:- | ppmtopcx > OUT", 0, Opacity::kOpaque,
     false, true},
    {"PcxByImageMagick", "pcx", "convert rose: OUT", 0, Opacity::kOpaque, false},
    {"Wbmp", "wbmp", "convert rose: -monochrome pbm:- | pbmtowbmp > OUT", 0, Opacity::kOpaque,
     false},
    {"WbmpOddWidth", "wbmp", "convert -size 13x5 pattern:checkerboard pbm:- | pbmtowbmp > OUT", 0,
     Opacity::kOpaque, false},
    {"PsdRgb", "psd", "convert rose: OUT", 0, Opacity::kFromFile, false},
    {"PsdRgbRaw", "psd", "convert rose: -compress none OUT", 0, Opacity::kFromFile, false},
    {"PsdGray", "psd", "convert rose: -colorspace gray OUT", 0, Opacity::kFromFile, false},
    {"PsdGray16", "psd", "convert rose: -colorspace gray -depth 16 OUT", 1, Opacity::kFromFile,
     false},
    {"PsdRgb16", "psd", "convert rose: -depth 16 OUT", 1, Opacity::kFromFile, false},
    {"PsdCmyk", "psd", "convert rose: -colorspace cmyk OUT", 1, Opacity::kFromFile, true},
    {"Bmp24", "bmp", "convert rose: bmp3:OUT", 0, Opacity::kOpaque, false},
    {"BmpRle8", "bmp", "convert rose: -colors 200 -compress rle bmp3:OUT", 0, Opacity::kOpaque,
     false},
    {"Bmp8", "bmp", "convert rose: -colors 200 -type palette bmp3:OUT", 0, Opacity::kOpaque, false},
    {"Bmp1", "bmp", "convert rose: -monochrome -type bilevel bmp3:OUT", 0, Opacity::kOpaque, false},
    {"BmpOs2", "bmp", "convert rose: bmp2:OUT", 0, Opacity::kOpaque, false},
    {"BmpV5Alpha", "bmp", "convert ROSE_ALPHA -alpha off bmp:OUT", 0, Opacity::kOpaque, false},
    {"Bmp565", "bmp", "convert rose: -define bmp:subtype=RGB565 bmp:OUT", 7, Opacity::kOpaque,
     false},
    {"Gif", "gif", "convert rose: OUT", 0, Opacity::kOpaque, false},
    {"GifInterlaced", "gif", "convert rose: -interlace gif OUT", 0, Opacity::kOpaque, false},
    {"GifTransparent", "gif", "convert rose: -transparent-color white -transparent '#E0E0E0' OUT",
     0, Opacity::kFromFile, false},
    {"GifTwoColours", "gif", "convert rose: -monochrome OUT", 0, Opacity::kOpaque, false},
    {"TiffLzw", "tif", "convert rose: -compress lzw OUT", 0, Opacity::kOpaque, false},
    {"TiffZip", "tif", "convert rose: -compress zip OUT", 0, Opacity::kOpaque, false},
    {"TiffPackBits", "tif", "convert rose: -compress rle OUT", 0, Opacity::kOpaque, false},
    {"TiffJpeg", "tif", "convert rose: -compress jpeg OUT", 0, Opacity::kOpaque, false},
    {"TiffTiled", "tif", "convert rose: -define tiff:tile-geometry=32x32 OUT", 0, Opacity::kOpaque,
     false},
    {"TiffPlanar", "tif", "convert rose: -interlace plane -compress lzw OUT", 0, Opacity::kOpaque,
     false},
    {"TiffRgb16", "tif", "convert rose: -depth 16 OUT", 1, Opacity::kOpaque, false},
    {"TiffRgba", "tif", "convert ROSE_ALPHA OUT", 1, Opacity::kFromFile, false},
    {"TiffCmyk", "tif", "convert rose: -colorspace cmyk OUT", 1, Opacity::kOpaque, true},
    {"TiffGray4", "tif", "convert rose: -colorspace gray -depth 4 OUT", 0, Opacity::kOpaque, false},
    {"TiffGroup4", "tif", "convert rose: -monochrome -compress group4 OUT", 0, Opacity::kOpaque,
     false},
    {"TiffMinIsWhite", "tif",
     "convert rose: -colorspace gray -define quantum:polarity=min-is-white OUT", 0,
     Opacity::kOpaque, false},
    {"TiffPalette", "tif", "convert rose: -colors 100 -type palette OUT", 1, Opacity::kOpaque,
     false},
    {"PngInterlaced", "png", "convert rose: -interlace png OUT", 0, Opacity::kOpaque, false},
    {"PngGray2", "png", "convert rose: -colorspace gray -depth 2 png:OUT", 0, Opacity::kOpaque,
     false},
    {"PngPalette", "png", "convert rose: png8:OUT", 0, Opacity::kOpaque, false},
    {"PngRgba16", "png", "convert ROSE_ALPHA -depth 16 png64:OUT", 1, Opacity::kFromFile, false},
    // Large enough that the image data is inflated ahead on a second thread.
    {"PngLarge16", "png", "convert -size 640x480 -seed 7 plasma:fractal -depth 16 OUT", 1,
     Opacity::kOpaque, false},
    {"PngLargeRgba", "png",
     "convert -size 640x480 -seed 7 plasma:fractal \\( -size 640x480 gradient:white-black \\) "
     "-compose CopyOpacity -composite png32:OUT",
     0, Opacity::kFromFile, false},
    // libwebp decodes as it does for dwebp: the same pixels.
    {"WebpLossy", "webp", "convert rose: OUT.png && cwebp -quiet -q 80 OUT.png -o OUT", 0,
     Opacity::kOpaque, false, false, kDwebp},
    {"WebpLossless", "webp", "convert rose: OUT.png && cwebp -quiet -lossless OUT.png -o OUT", 0,
     Opacity::kOpaque, false, false, kDwebp},
    {"WebpLossyAlpha", "webp", "convert ROSE_ALPHA OUT.png && cwebp -quiet -q 80 OUT.png -o OUT", 0,
     Opacity::kFromFile, false, false, kDwebp},
    {"WebpLosslessAlpha", "webp",
     "convert ROSE_ALPHA OUT.png && cwebp -quiet -lossless -exact OUT.png -o OUT", 0,
     Opacity::kFromFile, false, false, kDwebp},
    {"WebpByImageMagick", "webp", "convert rose: -quality 90 OUT", 0, Opacity::kOpaque, false,
     false, kDwebp},
    // libheif's own decode, for HEVC (x265 through heif-enc).
    {"Heic", "heic", "convert rose: OUT.png && heif-enc -q 80 OUT.png -o OUT", 0, Opacity::kOpaque,
     false, false, kHeifConvert},
    {"HeicAlpha", "heic", "convert ROSE_ALPHA OUT.png && heif-enc -q 80 OUT.png -o OUT", 0,
     Opacity::kFromFile, false, false, kHeifConvert},
    // libavif's own decode, for AV1 (libaom through avifenc); ten bits come out as eight there
    // as here.
    {"Avif", "avif", "convert rose: OUT.png && avifenc -s 8 OUT.png OUT", 0, Opacity::kOpaque,
     false, false, kAvifdec},
    {"AvifAlpha", "avif", "convert ROSE_ALPHA OUT.png && avifenc -s 8 OUT.png OUT", 0,
     Opacity::kFromFile, false, false, kAvifdec},
    {"Avif10Bit", "avif", "convert rose: OUT.png && avifenc -s 8 -d 10 OUT.png OUT", 0,
     Opacity::kOpaque, false, false, kAvifdec},
    // Chroma of half the height, over more rows than are converted at a time.
    {"Avif420Tall", "avif", "convert rose: -resize 400% OUT.png && avifenc -s 8 -y 420 OUT.png OUT",
     0, Opacity::kOpaque, false, false, kAvifdec},
    // Cropped, turned a quarter counter-clockwise and mirrored left to right by the container:
    // avifdec leaves that to the viewer, ImageMagick does it here in that order.
    {"AvifCroppedTurnedMirrored", "avif",
     "convert rose: OUT.png && avifenc -s 8 -y 420 --crop 4,2,60,40 --irot 1 --imir 1 OUT.png OUT",
     0, Opacity::kOpaque, false, false,
     "avifdec -d 8 IN OUT.png && convert OUT.png -crop 60x40+4+2 +repage -rotate -90 -flop -depth "
     "8 "
     "pam:OUT"},
};

class MadeByToolsTest : public ::testing::TestWithParam<MadeCase> {};

// Each case makes its file in a fresh TempFolder, so cases share no files.
TEST_P(MadeByToolsTest, EqualsTheReferenceDecode) {
  const MadeCase& c = GetParam();
  testsupport::TempFolder dir;
  const std::string file = dir.File(std::string("made.") + c.extension);
  // Every OUT in the command becomes the made file's path, including the scratch names built from
  // it such as OUT.png.
  std::string command = testsupport::WithWords(c.command, {{"OUT", file}});
  // Only the first ROSE_ALPHA is replaced, which suffices because each command uses it at most
  // once.
  if (const std::size_t at = command.find(kRoseAlphaName); at != std::string::npos) {
    command.replace(at, kRoseAlphaName.size(), kRoseAlpha);
  }
  // pipefail makes a failing first stage of a pipe, such as convert in `convert ... | ppmtopcx`,
  // fail the whole command. The command is printed when it fails.
  ASSERT_EQ(pixova_test::Run("bash -c " + Quote("set -o pipefail; " + command)), 0) << command;
  // The case's fields are carried over in ReferenceCase's order, with "made" as the group name.
  const ReferenceCase reference{"made",
                                c.name,
                                c.tolerance,
                                c.opacity,
                                c.referenceToRgb,
                                c.netpbmReference,
                                0,
                                c.referenceCommand};
  pixova_test::ExpectSameAsReference(file, reference);
}

// Each instance is named after its case, e.g.
// Tools/MadeByToolsTest.EqualsTheReferenceDecode/Pcx24Bit.
INSTANTIATE_TEST_SUITE_P(Tools, MadeByToolsTest, ::testing::ValuesIn(kMadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
