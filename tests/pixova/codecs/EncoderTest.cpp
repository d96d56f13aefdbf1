/*
 * Checks the library's image encoders by writing generated bitmaps and reading the files back,
 * both with outside tools (ImageMagick, exiftool, libtiff, dwebp) and with the library's own
 * decoder. A table of EncodeCase rows drives one parameterised test: MakeBitmap builds a fixed
 * image for a row, Encode writes it through MetaData::CreateWrite with optional compression,
 * quality and EXIF items, and ToRgba turns bitmaps into top-down RGBA bytes that ExpectClose
 * compares within the row's tolerance. Fixture tests cover the global LZW switch, the effect of
 * quality on size and chroma sampling, refused compressions, embedded EXIF, IPTC and ICC data, and
 * BMP arrays. Two plain tests call the WBMP and BMP encoder helpers directly. Each fixture holds a
 * LibraryScope for the whole test body.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/FrameCompression.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/bmp/BitmapFrameEncoder.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/metadata/wbmp/WbmpFrameEncoder.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using pixova_test::RunCommand;
using testsupport::TempFolder;

// Stamped on every generated bitmap as both resolutions; rows with keepsResolution expect the
// decoder to return it within 0.05.
constexpr double kDpi = 150.0;

// Chooses how MakeBitmap fills non-indexed formats; indexed formats always use their own index
// pattern and ignore it.
enum class Pattern {
  // A per-byte hash of position and channel, so neighbouring bytes are unrelated.
  Noise,
  // At most 40 colours, so that quantising loses nothing.
  FewColours,
  // Gradients, which lossy coding keeps close.
  Smooth,
};

// One encoding: a bitmap of `pixelFormat` written as `format`, read back by ImageMagick and
// by the library's own decoder.
struct EncodeCase {
  // Also the gtest suffix through the name generator and PrintTo, so it must be unique and
  // alphanumeric.
  const char* name;
  // Passed to MetaData::CreateWrite; the test also branches on it for WBMP conversion and for
  // formats without alpha.
  FileFormat format;
  // Appended to "out." to name the written file.
  const char* extension;
  // Format of the generated source bitmap, not necessarily of the file.
  PixelFormat pixelFormat;
  std::int32_t compression;  // -1: the encoder's default
  // Widths such as 37 and 61 leave a partly filled last byte at 1 and 4 bits per pixel.
  std::uint32_t width;
  std::uint32_t height;
  // The largest channel difference against ImageMagick's reading; -1 compares no pixels.
  int tolerance;
  // What `identify -format %C` reports, or null.
  const char* imCompression;
  // The format the library's decoder yields, or 0 when the encoder converts.
  PixelFormat decodedFormat;
  // A palette entry (index 1) or pixels with alpha below opaque.
  bool translucent = false;
  // Used by MakeBitmap only for non-indexed pixel formats.
  Pattern pattern = Pattern::Noise;
  // False on the GIF and WBMP rows, which skip the resolution check.
  bool keepsResolution = true;
};

// gtest calls this to print a parameter, so failure messages show the row's name rather than its
// raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* out) {
  *out << c.name;
}

// Mixes the three inputs by multiplying, xoring and shifting; the result depends only on its
// arguments, so every run draws the same image. Callers keep only its low byte.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t i) {
  std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

// Builds the source image for a row at kDpi. Indexed formats get a palette and packed indices and
// return early; the others get per-byte values from the row's pattern, with alpha bytes forced
// opaque unless the row is translucent.
BitmapData MakeBitmap(const EncodeCase& c) {
  BitmapData bitmap(c.width, c.height, c.pixelFormat);
  bitmap.SetHorizontalResolution(kDpi);
  bitmap.SetVerticalResolution(kDpi);
  const std::uint32_t bits = GetPixelFormatSize(c.pixelFormat);
  if (IsIndexedPixelFormat(c.pixelFormat)) {
    // Eight-bit palettes hold 200 entries, four-bit 16, one-bit 2; indices below are taken modulo
    // this count so none points past the palette.
    const std::uint32_t entries = bits == 8 ? 200 : 1u << bits;
    ColorMap map(entries, Format32bppArgb);
    for (std::uint32_t i = 0; i < entries; ++i) {
      // Only index 1 is transparent, and only in translucent rows; GIF keeps it as its transparent
      // index, PNG as palette alpha.
      const std::uint32_t alpha = c.translucent && i == 1 ? 0 : 255;
      map.SetEntryArgb(i,
                       alpha << 24 | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (i * 53 % 256));
    }
    // The one-bit palette is overwritten with black at 0 and white at 1, replacing the computed
    // colours.
    if (bits == 1) {
      map.SetEntryArgb(0, 0xFF000000u);
      map.SetEntryArgb(1, 0xFFFFFFFFu);
    }
    bitmap.SetColorMap(map);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      std::uint8_t* row = bitmap.GetScanlineRef(y);
      for (std::uint32_t x = 0; x < c.width; ++x) {
        // Runs of equal pixels and single ones, so that run-length coding has both.
        const std::uint32_t index = (x / 3 + y * 5 + (x % 7 == 0 ? x : 0)) % entries;
        // Packs indices most significant first: at 4 bits, x = 3 is bit 12, so byte 1 with shift 8
        // - 4 - 4 = 0 (low nibble); at 1 bit, x = 9 gives byte 1, shift 6. ORing in assumes the
        // scanline starts at zero.
        const std::uint32_t bit = x * bits;
        row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
      }
    }
    return bitmap;
  }
  // Whole bytes per pixel; all non-indexed formats in the table have sizes that are multiples of
  // 8.
  const std::uint32_t bytes = bits / 8;
  const bool alpha = IsAlphaPixelFormat(c.pixelFormat);
  for (std::uint32_t y = 0; y < c.height; ++y) {
    std::uint8_t* row = bitmap.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < c.width; ++x) {
      // Changes every 4 pixels across and every row, wrapping at 40, so FewColours images have at
      // most 40 distinct pixels.
      const std::uint32_t colour = (x / 4 + y) % 40;
      for (std::uint32_t i = 0; i < bytes; ++i) {
        // The alpha bytes are the last bytes/channels bytes of a pixel: 32bppArgb (4 bytes, 4
        // channels) gives byte 3, and a 4-channel 8-byte format gives bytes 6 and 7.
        const bool alphaByte =
            alpha && i >= bytes - bytes / PixelFormatChannelsCount(c.pixelFormat);
        std::uint8_t value = static_cast<std::uint8_t>(Hash(x, y, i));
        if (c.pattern == Pattern::FewColours) value = static_cast<std::uint8_t>(Hash(colour, 0, i));
        // Truncated to a byte, e.g. x = 10, y = 3, i = 1 gives 26; neighbouring pixels differ by 2
        // across.
        if (c.pattern == Pattern::Smooth) value = static_cast<std::uint8_t>(x * 2 + y * (i + 1));
        // Non-translucent rows thus have fully opaque alpha, which matters where alpha is
        // compared.
        if (alphaByte && !c.translucent) value = 255;
        row[std::size_t{x} * bytes + i] = value;
      }
    }
  }
  return bitmap;
}

// Top-down RGBA bytes of a bitmap, through the library's conversion.
std::vector<std::uint8_t> ToRgba(const BitmapData& bitmap) {
  ColorSpaceManager manager;
  // Colour management is turned off here and wherever else this file converts, so both sides of a
  // comparison go through the same plain format change.
  manager.SetColorManaged(false);
  const auto argb = manager.TransformBitmapData(bitmap, Format32bppArgb);
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < argb->GetHeight(); ++y) {
    const std::uint8_t* p = argb->GetScanlineRef(y);
    for (std::uint32_t x = 0; x < argb->GetWidth(); ++x, p += 4) {
      // The Format32bppArgb scanline holds B, G, R, A per pixel; reordering to R, G, B, A matches
      // the PAM bytes read from ImageMagick and dwebp.
      rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return rgba;
}

// Compares RGBA bytes; `channels` 3 leaves alpha out.
void ExpectClose(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                 std::uint32_t width, int tolerance, const std::string& what,
                 std::size_t channels = 4) {
  // A fatal assertion here leaves only this helper; the calling test continues to its next check.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  int worst = 0;
  std::size_t at = 0;
  // Skips bytes whose position in the pixel is at or beyond channels, so with 3 the alpha byte
  // (index 3) is ignored. Ties keep the earliest byte.
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (i % 4 >= channels) continue;
    const int difference = std::abs(int{actual[i]} - int{expected[i]});
    if (difference > worst) {
      worst = difference;
      at = i;
    }
  }
  // Byte offset to position: with width 37, at = 302 is pixel 75, so x = 1, y = 2, channel 2
  // (blue).
  EXPECT_LE(worst, tolerance) << what << ": pixel " << at / 4 % width << "," << at / 4 / width
                              << " channel " << at % 4 << " is " << int{actual[at]} << ", not "
                              << int{expected[at]};
}

// Writes one frame to path. Compression and quality go in only when non-negative, so -1 leaves the
// encoder's choice; EXIF only when a pointer is given. The frame item comes after all settings,
// and the bitmap is copied into a new shared pointer.
void Encode(const BitmapData& bitmap, FileFormat format, const std::string& path,
            std::int32_t compression = -1, const ExifDataStorage* exif = nullptr,
            std::int32_t quality = -1) {
  const auto out = MetaData::CreateWrite(format, path.c_str());
  if (compression >= 0) {
    MetaDataItem item(ItemFrameCompression);
    item.Set(std::int64_t{compression});
    out->SetItem(item);
  }
  if (quality >= 0) {
    MetaDataItem item(ItemQuality);
    item.Set(std::int64_t{quality});
    out->SetItem(item);
  }
  if (exif) {
    MetaDataItem item(ItemExif);
    item.Set(*exif);
    out->SetItem(item);
  }
  MetaDataItem frame(ItemFrame);
  frame.Set(std::make_shared<BitmapData>(bitmap));
  out->SetItem(frame);
  out->Detach();
}

// Reads the frame item from any file the library opens by path and returns its bitmap; the result
// of GetItem is not checked.
std::shared_ptr<BitmapData> Decode(const std::string& path) {
  const auto in = MetaData::CreateRead(path.c_str());
  MetaDataItem frame(ItemFrame);
  in->GetItem(frame);
  return frame.Get<std::shared_ptr<BitmapData>>();
}

// Has ImageMagick write the file as 8-bit PAM with alpha, so every pixel has 4 bytes whatever the
// file's channels, matching ToRgba's layout. A failed command records a non-fatal failure with its
// stderr and returns empty, which the size check in ExpectClose then also reports.
std::vector<std::uint8_t> ImageMagickRgba(const std::string& path, const TempFolder& dir) {
  const std::string pam = dir.File("reference.pam");
  int status = 0;
  const std::string errors = RunCommand(
      "convert " + Quote(path) + " -depth 8 -type TrueColorAlpha " + Quote("pam:" + pam) + " 2>&1",
      &status);
  EXPECT_EQ(status, 0) << errors;
  if (status != 0) return {};
  return pixova_test::ReadNetpbm(pam).pixels;
}

// Parameterised over kEncodeCases; the LibraryScope spans each test body.
class EncoderTest : public ::testing::TestWithParam<EncodeCase> {
 protected:
  LibraryScope library_;
};

// Encodes one row, builds the expected RGBA, then compares ImageMagick's reading, the compression
// ImageMagick reports, the decoder's size, pixel format, pixels and resolution.
TEST_P(EncoderTest, ImageMagickAndTheDecoderReadWhatWasWritten) {
  const EncodeCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File(std::string("out.") + c.extension);
  const BitmapData source = MakeBitmap(c);
  Encode(source, c.format, path, c.compression);

  // A format that cannot hold the source's colours is compared with the library's own
  // conversion to it.
  std::vector<std::uint8_t> expected;
  // Any non-1bpp source written as WBMP is compared against the library's own one-bit conversion,
  // as WbmpFromRgb does.
  if (c.format == FileFormatWbmp && c.pixelFormat != Format1bppIndexed) {
    ColorSpaceManager manager;
    manager.SetColorManaged(false);
    expected = ToRgba(*manager.TransformBitmapData(source, Format1bppIndexed));
  } else {
    expected = ToRgba(source);
  }
  // A decodedFormat of 0 counts as false, so rows where the encoder converts never compare alpha
  // here.
  const bool keepsAlpha = c.decodedFormat && IsAlphaPixelFormat(c.decodedFormat);
  if ((c.format == FileFormatBmp || c.format == FileFormatWbmp || c.format == FileFormatGif) &&
      !keepsAlpha) {
    // Formats without alpha (GIF keeps only the transparent index, checked below).
    for (std::size_t i = 3; i < expected.size(); i += 4) {
      // For GIF, alpha at or above 128 becomes opaque and lower alpha stays; the transparent
      // palette entry (alpha 0) therefore still reads as 0. BMP and WBMP get opaque alpha
      // everywhere.
      if (c.format != FileFormatGif || expected[i] >= 128) expected[i] = 255;
    }
  }

  // ImageMagick's opacity is compared only where the file stores alpha: for a format without it,
  // opacity is the reader's choice, and ImageMagick's has changed between its builds. The
  // library's own decoder must still give opaque pixels there (below).
  const bool storesAlpha = keepsAlpha || c.translucent;
  // Rows with tolerance -1, such as Bmp1555 and TiffCmyk, skip ImageMagick's pixels and check only
  // the decoder.
  if (c.tolerance >= 0) {
    ExpectClose(ImageMagickRgba(path, dir), expected, c.width, c.tolerance, "ImageMagick",
                storesAlpha ? 4 : 3);
  }
  // Null skips the check; when set, the name must match identify's %C output exactly.
  if (c.imCompression) {
    EXPECT_EQ(RunCommand("identify -format %C " + Quote(path)), c.imCompression);
  }

  const auto decoded = Decode(path);
  ASSERT_EQ(decoded->GetWidth(), c.width);
  ASSERT_EQ(decoded->GetHeight(), c.height);
  if (c.decodedFormat) {
    EXPECT_EQ(PixelFormatName(decoded->GetPixelFormat()), PixelFormatName(c.decodedFormat));
  }
  // The decoder must match exactly except for JPEG-compressed rows, where it gets the row's
  // tolerance; all four channels are compared.
  const int ownTolerance = c.compression == FrameCompressionJpeg ? c.tolerance : 0;
  ExpectClose(ToRgba(*decoded), expected, c.width, ownTolerance, "decoder");
  if (c.keepsResolution) {
    EXPECT_NEAR(decoded->GetHorizontalResolution(), kDpi, 0.05);
    EXPECT_NEAR(decoded->GetVerticalResolution(), kDpi, 0.05);
  }
}

// Stands for "no compression item", which Encode skips.
constexpr std::int32_t kDefault = -1;

// Columns run name, format, extension, source format, compression, width, height, tolerance,
// identify's compression, decoded format, then optional translucent, pattern and keepsResolution.
// Tolerance is 1 on 16-bit-channel rows and 12 on JPEG rows. Other tests copy row 0 (Bmp1) for its
// size and use row 2 (Bmp8) directly, so reordering the first rows changes them.
const EncodeCase kEncodeCases[] = {
    {"Bmp1", FileFormatBmp, "bmp", Format1bppIndexed, kDefault, 37, 9, 0, "None",
     Format1bppIndexed},
    {"Bmp4", FileFormatBmp, "bmp", Format4bppIndexed, kDefault, 37, 9, 0, "None",
     Format4bppIndexed},
    {"Bmp8", FileFormatBmp, "bmp", Format8bppIndexed, kDefault, 37, 9, 0, "None",
     Format8bppIndexed},
    {"BmpRle4", FileFormatBmp, "bmp", Format4bppIndexed, FrameCompressionRle, 61, 13, 0, "RLE",
     Format4bppIndexed},
    {"BmpRle8", FileFormatBmp, "bmp", Format8bppIndexed, FrameCompressionRle, 61, 13, 0, "RLE",
     Format8bppIndexed},
    {"BmpRle8Wide", FileFormatBmp, "bmp", Format8bppIndexed, FrameCompressionRle, 600, 3, 0, "RLE",
     Format8bppIndexed},
    // The library widens 5 bits by shifting, ImageMagick by scaling.
    {"Bmp555", FileFormatBmp, "bmp", Format16bppRgb555, kDefault, 37, 9, 7, nullptr,
     Format16bppRgb555},
    {"Bmp565", FileFormatBmp, "bmp", Format16bppRgb565, kDefault, 37, 9, 7, nullptr,
     Format16bppRgb565},
    {"Bmp1555", FileFormatBmp, "bmp", Format16bppArgb1555, kDefault, 37, 9, -1, nullptr,
     Format16bppArgb1555},
    {"Bmp24", FileFormatBmp, "bmp", Format24bppRgb, kDefault, 37, 9, 0, "None", Format24bppRgb},
    {"Bmp32", FileFormatBmp, "bmp", Format32bppRgb, kDefault, 37, 9, 0, nullptr, Format32bppRgb},
    {"BmpFromGray", FileFormatBmp, "bmp", Format8bppGrayscale, kDefault, 37, 9, 0, nullptr,
     Format8bppIndexed},
    {"Png1", FileFormatPng, "png", Format1bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format1bppIndexed},
    {"Png4Transparent", FileFormatPng, "png", Format4bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format4bppIndexed, true},
    {"Png8", FileFormatPng, "png", Format8bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format8bppIndexed},
    {"PngGray8", FileFormatPng, "png", Format8bppGrayscale, kDefault, 37, 9, 0, nullptr,
     Format8bppGrayscale},
    {"PngGray16", FileFormatPng, "png", Format16bppGrayscale, kDefault, 37, 9, 1, nullptr,
     Format16bppGrayscale},
    {"PngGrayAlpha8", FileFormatPng, "png", Format16bppAGrayscale, kDefault, 37, 9, 0, nullptr,
     Format16bppAGrayscale, true},
    {"PngGrayAlpha16", FileFormatPng, "png", Format32bppAGrayscale, kDefault, 37, 9, 1, nullptr,
     Format32bppAGrayscale, true},
    {"PngRgb", FileFormatPng, "png", Format24bppRgb, kDefault, 37, 9, 0, nullptr, Format24bppRgb},
    {"PngRgb48", FileFormatPng, "png", Format48bppRgb, kDefault, 37, 9, 1, nullptr, Format48bppRgb},
    {"PngArgb", FileFormatPng, "png", Format32bppArgb, kDefault, 37, 9, 0, nullptr, Format32bppArgb,
     true},
    {"PngArgb64", FileFormatPng, "png", Format64bppArgb, kDefault, 37, 9, 1, nullptr,
     Format64bppArgb, true},
    {"PngFrom565", FileFormatPng, "png", Format16bppRgb565, kDefault, 37, 9, 0, nullptr,
     Format24bppRgb},
    {"Gif8Transparent", FileFormatGif, "gif", Format8bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format8bppIndexed, true, Pattern::Noise, false},
    {"Gif4", FileFormatGif, "gif", Format4bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format4bppIndexed, false, Pattern::Noise, false},
    {"Gif1", FileFormatGif, "gif", Format1bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format1bppIndexed, false, Pattern::Noise, false},
    {"GifFromRgb", FileFormatGif, "gif", Format24bppRgb, kDefault, 37, 9, 0, nullptr, 0, false,
     Pattern::FewColours, false},
    {"TiffBilevel", FileFormatTiff, "tif", Format1bppIndexed, kDefault, 37, 9, 0, "None",
     Format1bppIndexed},
    {"TiffPalette4PackBits", FileFormatTiff, "tif", Format4bppIndexed, FrameCompressionPackBits, 37,
     9, 0, "RLE", Format4bppIndexed},
    {"TiffPalette8Deflate", FileFormatTiff, "tif", Format8bppIndexed, FrameCompressionDeflate, 37,
     9, 0, "Zip", Format8bppIndexed},
    {"TiffGray16Lzw", FileFormatTiff, "tif", Format16bppGrayscale, FrameCompressionLzw, 37, 9, 1,
     "LZW", Format16bppGrayscale},
    {"TiffGrayAlpha", FileFormatTiff, "tif", Format16bppAGrayscale, kDefault, 37, 9, 0, nullptr,
     Format16bppAGrayscale, true},
    {"TiffRgb", FileFormatTiff, "tif", Format24bppRgb, kDefault, 37, 9, 0, "None", Format24bppRgb},
    {"TiffRgb48", FileFormatTiff, "tif", Format48bppRgb, FrameCompressionDeflate, 37, 9, 1, "Zip",
     Format48bppRgb},
    {"TiffArgbLzw", FileFormatTiff, "tif", Format32bppArgb, FrameCompressionLzw, 37, 9, 0, "LZW",
     Format32bppArgb, true},
    {"TiffArgb64", FileFormatTiff, "tif", Format64bppArgb, kDefault, 37, 9, 1, nullptr,
     Format64bppArgb, true},
    {"TiffCmyk", FileFormatTiff, "tif", Format32bppCmyk, kDefault, 37, 9, -1, nullptr,
     Format32bppCmyk},
    {"TiffJpeg", FileFormatTiff, "tif", Format24bppRgb, FrameCompressionJpeg, 64, 32, 12, "JPEG",
     Format24bppRgb, false, Pattern::Smooth},
    {"TiffJpegGray", FileFormatTiff, "tif", Format8bppGrayscale, FrameCompressionJpeg, 64, 32, 12,
     "JPEG", Format8bppGrayscale, false, Pattern::Smooth},
    {"Wbmp", FileFormatWbmp, "wbmp", Format1bppIndexed, kDefault, 37, 9, 0, nullptr,
     Format1bppIndexed, false, Pattern::Noise, false},
    {"WbmpLarge", FileFormatWbmp, "wbmp", Format1bppIndexed, kDefault, 200, 130, 0, nullptr,
     Format1bppIndexed, false, Pattern::Noise, false},
    {"WbmpFromRgb", FileFormatWbmp, "wbmp", Format24bppRgb, kDefault, 130, 9, 0, nullptr,
     Format1bppIndexed, false, Pattern::Noise, false},
};

// The generator turns each row's name into the test name, so names must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, EncoderTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each test gets its own LibraryScope and temporary folder.
class EncoderBehaviourTest : public ::testing::Test {
 protected:
  LibraryScope library_;
  TempFolder dir_;
};

// GIF is written with its default compression, TIFF asks for LZW explicitly; both must throw
// LzwException while the switch is off.
TEST_F(EncoderBehaviourTest, LzwSwitchOffRefusesGifAndTiffLzwAndKeepsTheFile) {
  struct LzwCase {
    FileFormat format;
    const char* file;
    std::int32_t compression;
  };
  const LzwCase cases[] = {{FileFormatGif, "off.gif", kDefault},
                           {FileFormatTiff, "off.tif", FrameCompressionLzw}};
  // Row 2 is Bmp8, an 8bpp indexed image of 37x9.
  const BitmapData bitmap = MakeBitmap(kEncodeCases[2]);
  // A global switch; it is turned back on before the test ends so later tests can encode LZW.
  SetLzwEnabled(false);
  for (const LzwCase& c : cases) {
    // The file there before stays as it was.
    const std::string path = dir_.File(c.file);
    // Placeholder bytes; finding them unchanged shows the refused encode neither truncated nor
    // replaced the existing file.
    pixova_test::WriteFileBytes(path, {1, 2, 3});
    EXPECT_THROW(Encode(bitmap, c.format, path, c.compression), LzwException) << c.file;
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3})) << c.file;
  }
  SetLzwEnabled(true);
  // Other TIFF compressions do not need the switch.
  SetLzwEnabled(false);
  EXPECT_NO_THROW(
      Encode(bitmap, FileFormatTiff, dir_.File("deflate.tif"), FrameCompressionDeflate));
  // Restores the switch for the tests that follow.
  SetLzwEnabled(true);
}

TEST_F(EncoderBehaviourTest, TiffJpegQualityChangesTheSize) {
  // Copies row 0 only for its defaults; the image is 128x96 Noise in 24bpp RGB.
  EncodeCase photo = kEncodeCases[0];
  photo.pixelFormat = Format24bppRgb;
  photo.width = 128;
  photo.height = 96;
  const BitmapData bitmap = MakeBitmap(photo);
  const std::string low = dir_.File("low.tif");
  const std::string high = dir_.File("high.tif");
  Encode(bitmap, FileFormatTiff, low, FrameCompressionJpeg, nullptr, 20);
  Encode(bitmap, FileFormatTiff, high, FrameCompressionJpeg, nullptr, 95);
  // The low-quality file must be under two-thirds of the high one: a 10000-byte low file needs a
  // high one above 15000.
  EXPECT_LT(ReadFileBytes(low).size() * 3 / 2, ReadFileBytes(high).size());
}

TEST_F(EncoderBehaviourTest, WebpIsLosslessOrLossyAtItsQualityAndReadByLibwebp) {
  for (const char* tool : {"dwebp", "convert", "exiftool"}) {
    // Skipping from inside the loop ends the whole test body.
    if (!pixova_test::HaveTool(tool)) GTEST_SKIP() << tool << " checks the files";
  }
  // The rose with an alpha gradient.
  const std::string png = dir_.File("rose.png");
  // ImageMagick's built-in rose image with a 70x46 left-to-right opacity gradient; the width 70
  // used below follows from it.
  ASSERT_EQ(pixova_test::Run("convert rose: \\( -size 70x46 gradient:white-black \\) -compose "
                             "CopyOpacity -composite " +
                             Quote(png)),
            0);
  // The expected pixels are the library's own reading of the PNG, so lossless WebP must reproduce
  // them exactly.
  const auto source = Decode(png);
  const std::vector<std::uint8_t> expected = ToRgba(*source);
  // libwebp's own decode of a file, as RGBA.
  const auto dwebp = [&](const std::string& file) {
    const std::string pam = dir_.File("dwebp.pam");
    EXPECT_EQ(pixova_test::Run("dwebp -quiet -pam " + Quote(file) + " -o " + Quote(pam)), 0);
    return pixova_test::ReadNetpbm(pam).pixels;
  };
  // Searches the whole file for the FourCC; "VP8L" marks lossless data and "VP8 " (with a space)
  // lossy data.
  const auto hasChunk = [](const std::string& file, const std::string& name) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    return std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) != bytes.end();
  };

  const std::string lossless = dir_.File("lossless.webp");
  Encode(*source, FileFormatWebp, lossless, FrameCompressionLossless);
  EXPECT_TRUE(hasChunk(lossless, "VP8L"));
  ExpectClose(dwebp(lossless), expected, 70, 0, "lossless");

  std::size_t sizes[2] = {};
  double errors[2] = {};
  const std::int32_t qualities[2] = {20, 95};
  // Encodes at quality 20 and 95 with default compression, recording size and mean per-channel
  // error for each.
  for (int i = 0; i < 2; ++i) {
    const std::string lossy = dir_.File("lossy" + std::to_string(qualities[i]) + ".webp");
    Encode(*source, FileFormatWebp, lossy, kDefault, nullptr, qualities[i]);
    EXPECT_TRUE(hasChunk(lossy, "VP8 ")) << qualities[i];
    sizes[i] = ReadFileBytes(lossy).size();
    const std::vector<std::uint8_t> decoded = dwebp(lossy);
    ASSERT_EQ(decoded.size(), expected.size());
    double total = 0;
    for (std::size_t at = 0; at < decoded.size(); ++at) {
      total += std::abs(int{decoded[at]} - int{expected[at]});
    }
    // Mean channel differences: a small picture of fine detail loses some at any quality.
    errors[i] = total / decoded.size();
    // Both qualities must keep the mean channel error under 15.
    EXPECT_LT(errors[i], 15.0) << qualities[i];
  }
  // Quality 95 must be over 1.5 times the size of quality 20 and have under two-thirds of its
  // error.
  EXPECT_LT(sizes[0] * 3 / 2, sizes[1]);
  EXPECT_LT(errors[1] * 1.5, errors[0]);

  // The EXIF block goes into its chunk, where exiftool and the decoder find it.
  const std::string jpeg = dir_.File("tagged.jpg");
  // Builds a JPEG carrying EXIF make, model and a numeric orientation of 6, the source of the
  // block copied into WebP.
  ASSERT_EQ(pixova_test::Run("convert rose: " + Quote(jpeg) +
                             " && exiftool -q -overwrite_original -Make=Acme -Model=Cam9 "
                             "-Orientation#=6 " +
                             Quote(jpeg)),
            0);
  const auto in = MetaData::CreateRead(jpeg.c_str());
  MetaDataItem exif(ItemExif);
  ASSERT_TRUE(in->GetItem(exif));
  const auto storage = exif.Get<ExifDataStorage>();
  const std::string tagged = dir_.File("tagged.webp");
  // Passes the EXIF storage read from the JPEG together with quality 90.
  Encode(*Decode(jpeg), FileFormatWebp, tagged, kDefault, &storage, 90);
  // -s -s -s prints bare values, one per line, and -n prints the orientation as its number.
  EXPECT_EQ(RunCommand("exiftool -s -s -s -n -Make -Model -Orientation " + Quote(tagged)),
            "Acme\nCam9\n6\n");
  const auto readBack = MetaData::CreateRead(tagged.c_str());
  MetaDataItem again(ItemExif);
  ASSERT_TRUE(readBack->GetItem(again));
  ASSERT_FALSE(again.IsEmpty());
  std::u16string make;
  std::uint32_t key = 0;
  // The key for the make entry comes from its name; the conversion must succeed before the lookup.
  ASSERT_TRUE(ExifDataStorage::StringToKey(u"ExifMake", key));
  EXPECT_TRUE(again.Get<ExifDataStorage>().GetEntryAsString(key, make));
  EXPECT_TRUE(make == u"Acme");

  // The command line writes WebP by the extension; HEIC has no encoder.
  const std::string program = Quote(pixova_test::PixovaProgram()) + " convert " + Quote(png) + " ";
  EXPECT_EQ(pixova_test::Run(program + Quote(dir_.File("cli.webp")) + " --compression lossless"),
            0);
  ExpectClose(dwebp(dir_.File("cli.webp")), expected, 70, 0, "pixova convert");
  int status = 0;
  // A HEIC output must fail with a non-zero status and leave no file behind.
  const std::string refusal = RunCommand(program + Quote(dir_.File("cli.heic")) + " 2>&1", &status);
  EXPECT_NE(status, 0) << refusal;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("cli.heic")));
}

// The sampling factors (horizontal, vertical) of each component, from the JPEG frame header.
std::vector<std::pair<int, int>> JpegSampling(const std::vector<std::uint8_t>& jpeg) {
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at] != 0xFF) return {};
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      std::vector<std::pair<int, int>> factors;
      if (at + 10 > jpeg.size()) return {};
      const std::size_t components = jpeg[at + 9];
      for (std::size_t c = 0; c < components && at + 12 + c * 3 <= jpeg.size(); ++c) {
        const std::uint8_t f = jpeg[at + 11 + c * 3];
        factors.emplace_back(f >> 4, f & 15);
      }
      return factors;
    }
    at += 2 + length;
  }
  return {};
}

// Colour keeps its full resolution from quality 90 up, in JPEG files and in JPEG-compressed
// TIFF (whose YCbCrSubsampling tag says how the strips are sampled); below, chroma is halved
// each way.
TEST_F(EncoderBehaviourTest, ChromaKeepsFullResolutionFromQuality90) {
  // Only row 0's defaults are used: a 48x32 Noise image in 24bpp RGB.
  EncodeCase photo = kEncodeCases[0];
  photo.pixelFormat = Format24bppRgb;
  photo.width = 48;
  photo.height = 32;
  const BitmapData bitmap = MakeBitmap(photo);
  using Factors = std::vector<std::pair<int, int>>;
  // Luma sampled 2x2 against chroma 1x1, i.e. chroma halved both ways.
  const Factors half = {{2, 2}, {1, 1}, {1, 1}};
  const Factors full = {{1, 1}, {1, 1}, {1, 1}};
  // 89 and 90 sit on either side of the threshold.
  for (const int quality : {50, 89, 90, 95, 100}) {
    SCOPED_TRACE(quality);
    const bool keepsFull = quality >= 90;
    const std::string jpeg = dir_.File("q.jpg");
    Encode(bitmap, FileFormatJpeg, jpeg, -1, nullptr, quality);
    EXPECT_EQ(JpegSampling(ReadFileBytes(jpeg)), keepsFull ? full : half);

    const std::string tiff = dir_.File("q.tif");
    Encode(bitmap, FileFormatTiff, tiff, FrameCompressionJpeg, nullptr, quality);
    TIFF* tif = TIFFOpen(tiff.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
    // The defaulted call yields the TIFF default when the tag is absent, so a file without the tag
    // is still checked against the expected factors.
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
    // The handle is closed before the checks, which do not stop the loop.
    TIFFClose(tif);
    EXPECT_EQ(horizontal, keepsFull ? 1 : 2);
    EXPECT_EQ(vertical, keepsFull ? 1 : 2);
    // ImageMagick reads it back whole either way.
    EXPECT_EQ(RunCommand("identify -format %wx%h " + Quote(tiff)), "48x32");
  }
}

// SetItem itself must throw, before any frame is given: CCITT Group 4 and the unknown value 99 for
// TIFF, LZW and JPEG for BMP.
TEST_F(EncoderBehaviourTest, UnknownCompressionsAreRefused) {
  struct Refusal {
    FileFormat format;
    std::int32_t compression;
  };
  for (const Refusal& r : {Refusal{FileFormatTiff, FrameCompressionCcittGroup4},
                           Refusal{FileFormatTiff, 99}, Refusal{FileFormatBmp, FrameCompressionLzw},
                           Refusal{FileFormatBmp, FrameCompressionJpeg}}) {
    const auto out = MetaData::CreateWrite(r.format, dir_.File("refused").c_str());
    MetaDataItem item(ItemFrameCompression);
    item.Set(std::int64_t{r.compression});
    EXPECT_THROW(out->SetItem(item), CompressionTypeException) << r.compression;
  }
}

TEST_F(EncoderBehaviourTest, ExifWrittenIntoTiffIsReadByExiftool) {
  const std::string jpeg = dir_.File("tagged.jpg");
  // Builds a small gray JPEG with camera, exposure, date and GPS fields for the TIFF to carry.
  ASSERT_EQ(pixova_test::Run("convert -size 16x16 xc:gray " + Quote(jpeg) +
                             " && exiftool -q -overwrite_original -Make=Acme -Model=Cam9 "
                             "-Artist='Jo Q' -ExposureTime=1/250 -FNumber=2.8 -ISO=200 "
                             "-DateTimeOriginal='2020:01:02 03:04:05' -GPSLatitude=10.5 "
                             "-GPSLatitudeRef=N " +
                             Quote(jpeg)),
            0);
  const auto in = MetaData::CreateRead(jpeg.c_str());
  MetaDataItem exif(ItemExif);
  ASSERT_TRUE(in->GetItem(exif));
  const auto storage = exif.Get<ExifDataStorage>();

  // The same EXIF must survive both the default TIFF compression and JPEG-compressed TIFF; both
  // runs write the same path.
  for (std::int32_t compression : {kDefault, std::int32_t{FrameCompressionJpeg}}) {
    const std::string tiff = dir_.File("tagged.tif");
    Encode(*Decode(jpeg), FileFormatTiff, tiff, compression, &storage);
    // GPSLatitude# asks for the numeric latitude, so 10.5 prints as written.
    EXPECT_EQ(RunCommand("exiftool -s -s -s -Make -Model -Artist -ExposureTime -FNumber -ISO "
                         "-DateTimeOriginal -GPSLatitude# -GPSLatitudeRef " +
                         Quote(tiff)),
              "Acme\nCam9\nJo Q\n1/250\n2.8\n200\n2020:01:02 03:04:05\n10.5\nNorth\n")
        << compression;
    // The library reads its own directories back.
    const auto written = MetaData::CreateRead(tiff.c_str());
    MetaDataItem readBack(ItemExif);
    ASSERT_TRUE(written->GetItem(readBack));
    ASSERT_FALSE(readBack.IsEmpty());
    const auto read = readBack.Get<ExifDataStorage>();
    // 271 and 272 are the standard TIFF tags for make and model, used as bare keys; the ISO value
    // lives in the Exif sub-directory, so its key is built with MakeKey.
    for (const auto& [tag, text] : {std::pair<std::uint32_t, std::u16string>{271, u"Acme"},
                                    {272, u"Cam9"},
                                    {ExifDataStorage::MakeKey(ExifIfd::Exif, 34855), u"200"}}) {
      std::u16string value;
      EXPECT_TRUE(read.GetEntryAsString(tag, value)) << tag;
      EXPECT_EQ(value, text) << tag;
    }
  }
}

TEST_F(EncoderBehaviourTest, IptcWrittenIntoTiffIsReadByExiftoolAndTheLibrary) {
  const std::string jpeg = dir_.File("iptc.jpg");
  ASSERT_EQ(pixova_test::Run("convert -size 16x16 xc:gray " + Quote(jpeg) +
                             " && exiftool -q -overwrite_original -IPTC:Keywords=harbour "
                             "-IPTC:City=Bergen " +
                             Quote(jpeg)),
            0);
  MetaDataItem iptc(ItemIptc);
  ASSERT_TRUE(MetaData::CreateRead(jpeg.c_str())->GetItem(iptc));
  const std::string tiff = dir_.File("iptc.tif");
  {
    const auto out = MetaData::CreateWrite(FileFormatTiff, tiff.c_str());
    out->SetItem(iptc);
    MetaDataItem frame(ItemFrame);
    frame.Set(Decode(jpeg));
    out->SetItem(frame);
  }
  EXPECT_EQ(RunCommand("exiftool -s -s -s -IPTC:Keywords -IPTC:City " + Quote(tiff)),
            "harbour\nBergen\n");
  MetaDataItem raw(ItemRawIptc);
  ASSERT_TRUE(MetaData::CreateRead(tiff.c_str())->GetItem(raw));
  // The raw IPTC bytes in the TIFF must equal what the storage read from the JPEG serialises to.
  EXPECT_EQ(raw.Get<std::vector<std::uint8_t>>(), iptc.Get<IptcDataStorage>().Serialize());
}

TEST_F(EncoderBehaviourTest, ColourProfileGoesIntoPngAndTiff) {
  const std::string sample = pixova_test::TestDataDir("misc");
  // Needs the sample TIFF from the misc test data, whose embedded profile is extracted with
  // exiftool.
  if (sample.empty()) SKIP_WITHOUT_TESTDATA("misc");
  const std::string profile = dir_.File("profile.icc");
  ASSERT_EQ(pixova_test::Run("exiftool -b -icc_profile " +
                             Quote(sample + "/tiff_tiled_planar_16bit_RGBa.tiff") + " > " +
                             Quote(profile)),
            0);
  EncodeCase c = kEncodeCases[0];
  c.pixelFormat = Format24bppRgb;
  BitmapData bitmap = MakeBitmap(c);
  // The bitmap refers to the extracted profile file by path; both PNG and TIFF must embed it so
  // exiftool reports its description.
  bitmap.SetProfileName(profile.c_str());
  for (const auto& [format, name] :
       {std::pair{FileFormatPng, "p.png"}, {FileFormatTiff, "p.tif"}}) {
    const std::string path = dir_.File(name);
    Encode(bitmap, format, path);
    EXPECT_EQ(RunCommand("exiftool -s -s -s -ProfileDescription " + Quote(path)),
              "sRGB IEC61966-2.1\n")
        << name;
  }
}

// Wraps a plain BMP in a bitmap-array header and expects the decoder to return that first bitmap.
TEST_F(EncoderBehaviourTest, BitmapArrayDecodesItsFirstBitmap) {
  EncodeCase c = kEncodeCases[0];
  c.pixelFormat = Format24bppRgb;
  const BitmapData bitmap = MakeBitmap(c);
  const std::string plain = dir_.File("plain.bmp");
  Encode(bitmap, FileFormatBmp, plain);
  std::vector<std::uint8_t> bmp = ReadFileBytes(plain);
  ASSERT_GE(bmp.size(), 14u);
  // Offsets inside an array count from the start of the file.
  std::uint32_t offset = 0;
  // Bytes 10 to 13 of the BMP hold the pixel-data offset; adding the 14-byte array header, e.g. 54
  // becomes 68. The memcpy reads and writes in host byte order, matching the file's little-endian
  // field on little-endian hosts.
  std::memcpy(&offset, &bmp[10], 4);
  offset += 14;
  std::memcpy(&bmp[10], &offset, 4);
  std::vector<std::uint8_t> array = {'B', 'A', 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  array.insert(array.end(), bmp.begin(), bmp.end());
  const std::string path = dir_.File("array.bmp");
  pixova_test::WriteFileBytes(path, array);
  const auto decoded = Decode(path);
  ASSERT_EQ(decoded->GetWidth(), c.width);
  ExpectClose(ToRgba(*decoded), ToRgba(bitmap), c.width, 0, "decoder");
}

// Seven value bits per byte, most significant group first, with 0x80 on every byte but the last:
// 200 = 1 × 128 + 72 gives 0x81, 0x48, and all 32 bits set need five groups, the first holding 4
// bits (0x8F).
TEST(WbmpMultiByteInteger, SevenBitsAByteMostSignificantFirst) {
  struct Case {
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {{0, {0x00}},
                        {127, {0x7F}},
                        {128, {0x81, 0x00}},
                        {200, {0x81, 0x48}},
                        {16384, {0x81, 0x80, 0x00}},
                        {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const Case& c : cases) {
    EXPECT_EQ(WbmpFrameEncoder::MultiByteInteger(c.value), c.bytes) << c.value;
  }
}

// Expected BMP RLE rows: a run is count then value, a literal is 0, count, values padded to an
// even byte count, and each row ends with 0, 0. Two different pixels come out as two runs of one,
// and at 4 bits a run's value byte holds the nibble twice, e.g. five 7s give 5, 0x77.
TEST(BmpRunLength, RowsCodeRunsLiteralsAndShortStretches) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    std::vector<std::uint8_t> row;
    std::uint32_t width;
    std::vector<std::uint8_t> coded;
  };
  const Case cases[] = {
      {"run", 8, {5, 5, 5, 5}, 4, {4, 5, 0, 0}},
      {"literal padded", 8, {1, 2, 3}, 3, {0, 3, 1, 2, 3, 0, 0, 0}},
      {"two singles", 8, {1, 2}, 2, {1, 1, 1, 2, 0, 0}},
      {"literal then run", 8, {1, 2, 3, 4, 4}, 5, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0}},
      {"nibble run", 4, {0x77, 0x77, 0x70}, 5, {5, 0x77, 0, 0}},
      {"nibble literal", 4, {0x12, 0x30}, 3, {0, 3, 0x12, 0x30, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    BitmapFrameEncoder::EncodeRleRow(c.row.data(), c.width, c.bits, out);
    EXPECT_EQ(out, c.coded) << c.name;
  }
}

}  // namespace
}  // namespace Pixova
