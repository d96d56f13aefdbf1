/*
 * Tests decoder behaviour across image formats through MetaData. BMP and GIF files are built byte
 * by byte here; PNG, TIFF, GIF, PCX, WBMP and PSD files are made in a temporary folder by shell
 * commands using ImageMagick convert and netpbm tools. Open and MetaData::CreateRead give a
 * MetaData, DecodeFrame asks it for an ItemFrame, and Rows flattens the bitmap's scanlines so that
 * results compare byte for byte. Some tests drive PcxFrameDecoder and WbmpFrameDecoder directly
 * over a MemoryReader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/pcx/PcxFrameDecoder.h"
#include "pixova/metadata/pcx/PcxMetaData.h"
#include "pixova/metadata/psd/PsdMetaData.h"
#include "pixova/metadata/stream/StreamReader.h"
#include "pixova/metadata/wbmp/WbmpFrameDecoder.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using testsupport::TempFolder;

using Bytes = std::vector<std::uint8_t>;

// Low byte first; bits of v above 16 are dropped.
void PutLe16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two little-endian halves, the low half first.
void PutLe32(Bytes& b, std::uint32_t v) {
  PutLe16(b, v & 0xFFFF);
  PutLe16(b, v >> 16);
}

// A BMP with an info header; `pixels` holds the rows as the file stores them.
Bytes MakeBmp(std::int32_t width, std::int32_t height, std::uint32_t bits,
              std::uint32_t compression, const Bytes& palette, const Bytes& pixels,
              std::int32_t pixelsPerMetre = 0) {
  // The 14-byte file header holds the signature, the total size, a reserved zero and the pixel
  // offset. The pixels sit right after the 40-byte info header and the palette.
  Bytes b = {'B', 'M'};
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
  PutLe32(b, offset + static_cast<std::uint32_t>(pixels.size()));
  PutLe32(b, 0);
  PutLe32(b, offset);
  // The 40-byte info header follows, with every field little-endian.
  PutLe32(b, 40);
  PutLe32(b, static_cast<std::uint32_t>(width));
  // Height is cast bit for bit, so a negative height such as -2 keeps its two's-complement form in
  // the file.
  PutLe32(b, static_cast<std::uint32_t>(height));
  PutLe16(b, 1);
  // One plane, then the bit count and compression passed in.
  PutLe16(b, bits);
  PutLe32(b, compression);
  PutLe32(b, static_cast<std::uint32_t>(pixels.size()));
  // Horizontal and vertical resolution, both in pixels per metre; 0 leaves them unstated.
  PutLe32(b, static_cast<std::uint32_t>(pixelsPerMetre));
  PutLe32(b, static_cast<std::uint32_t>(pixelsPerMetre));
  // Colours used is the palette size at 4 bytes per entry; important colours is 0.
  PutLe32(b, static_cast<std::uint32_t>(palette.size() / 4));
  PutLe32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Copies the bytes into a MemoryStream and lets MetaData::CreateRead pick the decoder from them.
std::unique_ptr<MetaData> Open(const Bytes& bytes) {
  const auto stream = com::MakeObject<com::MemoryStream>(bytes);
  return MetaData::CreateRead(stream.Get());
}

// Asks for the frame item; a false return is recorded as a failure, but the value is still read.
std::shared_ptr<BitmapData> DecodeFrame(MetaData& metaData, std::int32_t frame = 0) {
  MetaDataItem item(ItemFrame, frame);
  EXPECT_TRUE(metaData.GetItem(item));
  return item.Get<std::shared_ptr<BitmapData>>();
}

// Each row is cut to its pixel bytes, (width × bits + 7) / 8, so scanline padding never takes part
// in a comparison: 3 pixels at 24 bits give 9 bytes, and 5 pixels at 4 bits give 3.
Bytes Rows(const BitmapData& bitmap) {
  Bytes rows;
  const std::uint32_t bytes =
      (bitmap.GetWidth() * GetPixelFormatSize(bitmap.GetPixelFormat()) + 7) / 8;
  for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* row = bitmap.GetScanlineRef(y);
    rows.insert(rows.end(), row, row + bytes);
  }
  return rows;
}

class CodecBehaviourTest : public ::testing::Test {
 protected:
  // Makes `name` with a shell command in which OUT stands for the file.
  std::string Make(const std::string& name, const std::string& command) {
    const std::string file = dir_.File(name);
    std::string line = command;
    line.replace(line.find("OUT"), 3, Quote(file));
    EXPECT_EQ(pixova_test::Run("bash -c " + Quote("set -o pipefail; " + line)), 0) << line;
    return file;
  }

  // Runs after each test even when an assertion failed, so a test that switched LZW off or lowered
  // the pixel limit leaves the defaults for the next one.
  void TearDown() override {
    SetLzwEnabled(true);
    SetMaxFramePixels(kDefaultMaxFramePixels);
  }

  LibraryScope library_;
  TempFolder dir_;
};

TEST_F(CodecBehaviourTest, BottomUpAndTopDownBmpDecodeAlike) {
  // Two rows of 3 pixels (blue, green, red bytes), each row padded to 12 bytes.
  const Bytes top = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  const Bytes bottom = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  Bytes bottomUp = bottom;
  bottomUp.insert(bottomUp.end(), top.begin(), top.end());
  Bytes topDown = top;
  topDown.insert(topDown.end(), bottom.begin(), bottom.end());
  // A positive height stores the bottom row first and a negative height the top row first; both
  // must give the same rows, top to bottom.
  const auto a = Open(MakeBmp(3, 2, 24, 0, {}, bottomUp, 3780));
  const auto b = Open(MakeBmp(3, -2, 24, 0, {}, topDown));
  const auto first = DecodeFrame(*a);
  const auto second = DecodeFrame(*b);
  EXPECT_EQ(first->GetPixelFormat(), Format24bppRgb);
  EXPECT_EQ(Rows(*first), Rows(*second));
  // Row 0 is the top row, whose first byte is 1.
  EXPECT_EQ(first->GetScanlineRef(0)[0], 1);
  // 3780 pixels per metre is 3780 × 0.0254 ≈ 96.01 dpi; the second file states no resolution and
  // reads as 72.
  EXPECT_NEAR(first->GetHorizontalResolution(), 96.01, 0.01);
  EXPECT_DOUBLE_EQ(second->GetVerticalResolution(), 72.0);
}

TEST_F(CodecBehaviourTest, Rle8EndOfBitmapLeavesTheOtherRowsAtZero) {
  const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
  // Bottom row: four pixels of index 1, then the end-of-bitmap code.
  const Bytes data = {4, 1, 0, 1};
  // Compression 1 at 8 bits per pixel is RLE8; the palette has two entries of four bytes.
  const auto metaData = Open(MakeBmp(4, 3, 8, 1, palette, data));
  const auto bitmap = DecodeFrame(*metaData);
  ASSERT_EQ(bitmap->GetPixelFormat(), Format8bppIndexed);
  // Rows lists the top row first, so the decoded bottom row comes last, and the two rows the data
  // never reached are zero.
  EXPECT_EQ(Rows(*bitmap), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST_F(CodecBehaviourTest, Rle8DeltaAndRunsPastTheRowAreHandled) {
  const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  struct Case {
    Bytes data;
    bool corrupt;
    Bytes rows;
  };
  // Corrupt cases must open without error and throw only from the frame decode.
  const Case cases[] = {
      // One pixel, a delta one right and one up, then a run of 2 in the upper row.
      {{1, 2, 0, 2, 1, 1, 2, 1, 0, 1}, false, {0, 0, 1, 1, 2, 0, 0, 0}},
      // A run longer than the row.
      {{5, 1, 0, 1}, true, {}},
      // A delta out of the picture.
      {{0, 2, 9, 0, 0, 1}, true, {}},
      // Data that ends in the middle of the row.
      {{2, 1}, true, {}},
  };
  for (const Case& c : cases) {
    const auto metaData = Open(MakeBmp(4, 2, 8, 1, palette, c.data));
    if (c.corrupt) {
      EXPECT_THROW(DecodeFrame(*metaData), MediaCorruptedException);
    } else {
      EXPECT_EQ(Rows(*DecodeFrame(*metaData)), c.rows);
    }
  }
}

// The rose: image, written plain and written Adam7-interlaced, must decode to the same rows.
TEST_F(CodecBehaviourTest, InterlacedPngEqualsItsTwin) {
  const std::string plain = Make("plain.png", "convert rose: OUT");
  const std::string interlaced = Make("interlaced.png", "convert rose: -interlace png OUT");
  const auto a = MetaData::CreateRead(plain.c_str());
  const auto b = MetaData::CreateRead(interlaced.c_str());
  EXPECT_EQ(Rows(*DecodeFrame(*a)), Rows(*DecodeFrame(*b)));
}

// A PNG large enough that its image data is inflated ahead on a second thread while its
// rows are used (16-bit RGB, 2.1 MB of rows).
constexpr const char* kLargePng = "convert -size 700x500 -seed 2 plasma:fractal -depth 16 OUT";

// Asks for an abort once `rows` rows have been reported.
class AbortAfterRows final : public ProgressHost {
 public:
  explicit AbortAfterRows(int rows) : rows_(rows) {}
  // With rows_ of 100, calls 1 to 100 return false and every call from the 101st on returns true.
  bool CheckAbort() override { return ++checks_ > rows_; }

 private:
  int rows_;
  int checks_ = 0;
};

TEST_F(CodecBehaviourTest, LargePngsDamagedInTheMiddleAreCorruptAndAnAbortStopsTheDecode) {
  const Bytes whole = ReadFileBytes(Make("large.png", kLargePng));
  Bytes flipped = whole;
  // One bit flipped in the middle of the file.
  flipped[flipped.size() / 2] ^= 0x10;
  // Only the first half of the file.
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  for (const Bytes& damaged : {std::cref(flipped), std::cref(cut)}) {
    const auto metaData = Open(damaged);
    MetaDataItem frame(ItemFrame);
    // Both damaged files open; the frame decode is what throws.
    EXPECT_THROW(metaData->GetItem(frame), MediaCorruptedException);
  }

  const auto metaData = Open(whole);
  AbortAfterRows aborting(100);
  // An abort is requested after 100 checks.
  metaData->SetEvents(&aborting);
  MetaDataItem frame(ItemFrame);
  EXPECT_THROW(metaData->GetItem(frame), AbortedException);
  // The same MetaData, after the aborted decode, decodes the whole frame with a plain host, and
  // its progress ends at the 500 rows.
  ProgressHost progress;
  metaData->SetEvents(&progress);
  const auto bitmap = DecodeFrame(*metaData);
  EXPECT_EQ(bitmap->GetHeight(), 500u);
  EXPECT_EQ(progress.GetProgressCurValue(), 500);
}

TEST_F(CodecBehaviourTest, SixteenBitPngThumbnailsEqualThoseOfTheirEightBitTwins) {
  // Each 16-bit sample of a twin has the 8-bit sample as its high byte and that plus 100 as
  // its low byte (no 8-bit sample is above 155). The colour twins are large enough to be
  // inflated ahead on a second thread, the gray ones are not.
  const std::string base =
      Make("base.ppm",
           "convert -size 600x400 -seed 3 plasma:fractal -evaluate multiply 0.6 -depth 8 OUT");
  const std::string alpha =
      "\\( -size 600x400 gradient:'gray(60%)'-black \\) -compose CopyOpacity -composite";
  const std::pair<const char*, std::string> kinds[] = {
      {"gray", "-colorspace gray -depth 8 png:OUT"},
      {"gray-alpha", "-colorspace gray " + alpha + " -depth 8 png:OUT"},
      {"rgb", "png24:OUT"},
      {"rgba", alpha + " png32:OUT"},
  };
  // 64 × 64 thumbnails, each from a fresh MetaData, flattened to rows for comparison.
  const auto thumbnail = [](const std::string& file) {
    const auto metaData = MetaData::CreateRead(file.c_str());
    MetaDataItem item(ItemThumbnail);
    item.thumbnailWidth = 64;
    item.thumbnailHeight = 64;
    EXPECT_TRUE(metaData->GetItem(item)) << file;
    return Rows(*item.Get<std::shared_ptr<BitmapData>>());
  };
  for (const auto& [name, command] : kinds) {
    const std::string eight =
        Make(std::string(name) + "8.png", "convert " + Quote(base) + " " + command);
    const std::string sixteen = Make(
        std::string(name) + "16.png",
        "convert " + Quote(eight) +
            " -channel RGBA -evaluate add 100 +channel -depth 16 -define png:bit-depth=16 png:OUT");
    // The header's bit depth and colour type.
    const Bytes header8 = ReadFileBytes(eight), header16 = ReadFileBytes(sixteen);
    ASSERT_EQ(header8[24], 8) << name;
    ASSERT_EQ(header16[24], 16) << name;
    // The 16-bit twin keeps the colour type, so both files carry the same channels.
    ASSERT_EQ(header16[25], header8[25]) << name;
    // A 16-bit sample is 257 × h + 100 for the 8-bit value h. Taking its high byte or rounding it
    // over 257 both give h, so the thumbnails must match.
    EXPECT_EQ(thumbnail(sixteen), thumbnail(eight)) << name;
  }
}

TEST_F(CodecBehaviourTest, GrayPngsBelowEightBitsGetAGrayPalette) {
  const std::string four = Make("gray4.png", "convert rose: -colorspace gray -depth 4 png:OUT");
  const auto metaData = MetaData::CreateRead(four.c_str());
  const auto bitmap = DecodeFrame(*metaData);
  // Four-bit gray comes out as indexed pixels rather than as a gray format.
  ASSERT_EQ(bitmap->GetPixelFormat(), Format4bppIndexed);
  const ColorMap* palette = bitmap->GetColorMap();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->GetEntriesCount(), 16u);
  // Entry i has red value i × 17, so the 16 entries run 0, 17, ..., 255.
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(palette->GetEntryRgb(i).red, i * 17);
}

TEST_F(CodecBehaviourTest, LzwSwitchGatesGifAndLzwTiff) {
  const std::string gif =
      Make("t.gif", "convert -size 8x8 xc:red -fill blue -draw 'point 1,1' -transparent blue OUT");
  const std::string tiff = Make("t.tif", "convert rose: -compress lzw OUT");
  const std::string zip = Make("z.tif", "convert rose: -compress zip OUT");
  // With LZW off, a GIF is refused as soon as the file is opened, by the GIF decoder's Attach.
  SetLzwEnabled(false);
  try {
    MetaData::CreateRead(gif.c_str());
    ADD_FAILURE() << "a GIF opened with LZW off";
  } catch (const LzwException& failure) {
    EXPECT_EQ(failure.Method(), u"Pixova::GifFrameDecoder::Attach");
  }
  // An LZW TIFF still opens, and only decoding its frame throws; a ZIP TIFF is not affected.
  const auto lzw = MetaData::CreateRead(tiff.c_str());
  EXPECT_THROW(DecodeFrame(*lzw), LzwException);
  EXPECT_NO_THROW(DecodeFrame(*MetaData::CreateRead(zip.c_str())));
  SetLzwEnabled(true);
  const auto metaData = MetaData::CreateRead(gif.c_str());
  const auto bitmap = DecodeFrame(*metaData);
  const ColorMap* palette = bitmap->GetColorMap();
  ASSERT_NE(palette, nullptr);
  MetaDataItem transparent(ItemTransparentColorIndex, 0);
  ASSERT_TRUE(metaData->GetItem(transparent));
  const auto index = transparent.Get<std::int32_t>();
  ASSERT_GE(index, 0);
  // The palette entry at the transparent index has alpha 0.
  EXPECT_EQ(palette->GetAlpha(static_cast<std::uint32_t>(index)), 0);
  // With LZW back on, the LZW TIFF decodes too.
  EXPECT_NO_THROW(DecodeFrame(*MetaData::CreateRead(tiff.c_str())));
}

TEST_F(CodecBehaviourTest, GifFramesKeepTheirOwnFacts) {
  const std::string gif =
      Make("anim.gif",
           "convert -delay 20 -loop 3 rose: \\( rose: -crop 30x20+0+0 -repage 30x20+5+6 \\) OUT");
  const auto metaData = MetaData::CreateRead(gif.c_str());
  // Frame items take a frame number, here 1 for the second frame; its delay of 20 and left offset
  // of 5 come from -delay 20 and the +5+6 page offset.
  MetaDataItem count(ItemFrameCount), delay(ItemFrameDelay, 1), left(ItemFrameLeft, 1),
      loops(ItemLoopCount);
  for (MetaDataItem* item : {&count, &delay, &left, &loops}) ASSERT_TRUE(metaData->GetItem(*item));
  EXPECT_EQ(count.Get<std::int32_t>(), 2);
  EXPECT_EQ(delay.Get<std::int32_t>(), 20);
  EXPECT_EQ(left.Get<std::int32_t>(), 5);
  // The file stores 2 more plays after the first.
  EXPECT_EQ(loops.Get<std::int32_t>(), 3);
  const auto second = DecodeFrame(*metaData, 1);
  EXPECT_EQ(second->GetWidth(), 30u);
  EXPECT_EQ(second->GetHeight(), 20u);
}

// A GIF whose LZW encoder, once its code table is full, goes on with that table and never
// sends another clear code (as GIF89a allows). `stored` holds the pixel indexes in the order
// the file holds its rows.
Bytes MakeGifWithoutClearCodes(std::uint16_t width, std::uint16_t height, const Bytes& stored,
                               bool interlaced, int minimumCodeSize) {
  // Codes below clear stand for the pixel indexes themselves; clear + 1 is the end code and clear
  // + 2 the first free entry.
  const int clear = 1 << minimumCodeSize;
  constexpr int kTableSize = 4096;
  // Maps a (prefix code, next pixel) pair to the code for the longer string.
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  int emitted = 0;
  Bytes data;
  std::uint32_t bits = 0;
  int bitCount = 0;
  // Packs each code least significant bit first, at the width a decoder expects. For
  // minimumCodeSize 2, clear is 4 and codes start at 3 bits; at emitted 3, defined is 4 + 2 + 2 =
  // 8, so that code and later ones take 4 bits.
  const auto put = [&](int code) {
    // The width a decoder reads this code with: it defines an entry per code after the first.
    const int defined = std::min(kTableSize, clear + 2 + std::max(0, emitted - 1));
    int width = minimumCodeSize + 1;
    while (width < 12 && defined >= (1 << width)) ++width;
    bits |= static_cast<std::uint32_t>(code) << bitCount;
    bitCount += width;
    // Whole bytes leave as soon as they fill; the remainder stays in bits for the next code.
    while (bitCount >= 8) {
      data.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      bitCount -= 8;
    }
    ++emitted;
  };
  put(clear);
  emitted = 0;  // the clear code starts the table, it defines nothing
  // current is the code of the longest string matched so far, starting with the first pixel.
  int current = stored[0];
  for (std::size_t i = 1; i < stored.size(); ++i) {
    // A known pair extends the string without any output.
    const auto found = table.find({current, stored[i]});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    put(current);
    // Once all 4096 entries are used, no more are added and no clear code is sent; matching goes
    // on against the full table.
    if (next < kTableSize) table[{current, stored[i]}] = next++;
    current = stored[i];
  }
  // The last pending string, then the end code, then the partly filled byte.
  put(current);
  put(clear + 1);
  if (bitCount > 0) data.push_back(static_cast<std::uint8_t>(bits));

  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(gif, width);
  PutLe16(gif, height);
  // Sets the global colour table flag and a table size of 2^minimumCodeSize entries, then a
  // background index and aspect ratio of 0.
  gif.insert(gif.end(), {static_cast<std::uint8_t>(0xF0 | (minimumCodeSize - 1)), 0, 0});
  for (int i = 0; i < clear; ++i) {
    gif.insert(gif.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7)});
  }
  // An image descriptor at 0,0 that covers the whole screen; 0x40 sets the interlace flag.
  gif.push_back(0x2C);
  PutLe16(gif, 0);
  PutLe16(gif, 0);
  PutLe16(gif, width);
  PutLe16(gif, height);
  gif.push_back(interlaced ? 0x40 : 0x00);
  gif.push_back(static_cast<std::uint8_t>(minimumCodeSize));
  // The code data follows as sub-blocks of at most 255 bytes, each led by its length.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    gif.push_back(static_cast<std::uint8_t>(length));
    gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  // A zero-length block ends the data, and 0x3B ends the file.
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

TEST_F(CodecBehaviourTest, AGifThatGoesOnWithAFullCodeTableDecodes) {
  constexpr std::uint16_t kWidth = 160;
  constexpr std::uint16_t kHeight = 120;
  struct Case {
    const char* label;
    int colours;
    int minimumCodeSize;
    bool interlaced;
    PixelFormat format;
  };
  const Case cases[] = {
      {"61 colours", 61, 8, false, Format8bppIndexed},
      {"61 colours, interlaced", 61, 8, true, Format8bppIndexed},
      {"4 colours, 2-bit codes", 4, 2, false, Format4bppIndexed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Noise fills the 4096 codes within the first rows; the rest use the full table.
    Bytes pixels(std::size_t{kWidth} * kHeight);
    std::uint32_t state = 12345;
    for (auto& pixel : pixels) {
      // A fixed linear congruential sequence from seed 12345 makes the pixels the same on every
      // run.
      state = state * 1103515245u + 12345u;
      pixel = static_cast<std::uint8_t>((state >> 16) % static_cast<std::uint32_t>(c.colours));
    }
    Bytes stored;
    // Interlaced GIFs store rows in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2, then every 2nd from 1.
    for (const auto& [start, step] :
         c.interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                      : std::vector<std::pair<int, int>>{{0, 1}}) {
      for (int y = start; y < kHeight; y += step) {
        stored.insert(stored.end(), pixels.begin() + y * kWidth, pixels.begin() + (y + 1) * kWidth);
      }
    }
    const Bytes gif =
        MakeGifWithoutClearCodes(kWidth, kHeight, stored, c.interlaced, c.minimumCodeSize);
    const auto bitmap = DecodeFrame(*Open(gif));
    ASSERT_EQ(bitmap->GetPixelFormat(), c.format);
    Bytes decoded;
    // Unpacks each pixel from its scanline, with the leftmost pixel in the high bits. At 4 bits, x
    // = 2 reads byte 1 shifted right by 4, and x = 3 reads byte 1 unshifted.
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::uint32_t bitsPerPixel = GetPixelFormatSize(c.format);
        const std::uint8_t byte = bitmap->GetScanlineRef(y)[x * bitsPerPixel / 8];
        decoded.push_back(static_cast<std::uint8_t>(
            (byte >> (8 - bitsPerPixel - x * bitsPerPixel % 8)) & ((1u << bitsPerPixel) - 1)));
      }
    }
    EXPECT_EQ(decoded, pixels);

    // The same data cut short, or with a code beyond the table, is damage.
    const std::size_t dataStart = 6 + 7 + 3 * (std::size_t{1} << c.minimumCodeSize) + 10 + 1;
    // Half the file keeps the header but loses the end of the code data.
    Bytes cut(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(gif.size() / 2));
    EXPECT_THROW(DecodeFrame(*Open(cut)), MediaCorruptedException);
    Bytes beyond = gif;
    beyond[dataStart + 3] = 0xFF;  // the first codes after the clear, all ones
    beyond[dataStart + 4] = 0xFF;
    EXPECT_THROW(DecodeFrame(*Open(beyond)), MediaCorruptedException);
  }
}

TEST_F(CodecBehaviourTest, TiffReportsItsFrameCompression) {
  const std::string tiff = Make("p.tif", "convert rose: -compress rle OUT");
  const auto metaData = MetaData::CreateRead(tiff.c_str());
  MetaDataItem compression(ItemFrameCompression);
  ASSERT_TRUE(metaData->GetItem(compression));
  EXPECT_EQ(compression.Get<std::int32_t>(), 2);
}

TEST_F(CodecBehaviourTest, BadSignaturesOfPcxAndWbmpAreCorrupt) {
  IInternalEventsHostImpl events;
  // A 128-byte header of zeros with a few fields set; its first byte, 11, is the manufacturer the
  // failure message below names.
  Bytes pcx(128, 0);
  pcx[0] = 11;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[65] = 1;
  MemoryReader pcxReader(pcx.data(), pcx.size());
  PcxFrameDecoder pcxDecoder(events);
  try {
    // Attach on the header alone throws MediaCorruptedException, naming PcxFrameDecoder::Attach as
    // the method.
    pcxDecoder.Attach(pcxReader);
    ADD_FAILURE() << "a PCX with manufacturer 11 was read";
  } catch (const MediaCorruptedException& failure) {
    EXPECT_EQ(failure.Method(), u"Pixova::PcxFrameDecoder::Attach");
  }
  const Bytes wbmp = {1, 0, 8, 1, 0xFF};
  MemoryReader wbmpReader(wbmp.data(), wbmp.size());
  WbmpFrameDecoder wbmpDecoder(events);
  // Attach refuses these five bytes as corrupt.
  EXPECT_THROW(wbmpDecoder.Attach(wbmpReader), MediaCorruptedException);
}

TEST_F(CodecBehaviourTest, PcxAndPsdRefuseWriting) {
  const auto stream = com::MakeObject<com::MemoryStream>();
  PcxMetaData pcx;
  // Both formats refuse AttachToWrite, here on an empty memory stream.
  EXPECT_THROW(pcx.AttachToWrite(stream.Get()), MetaDataWritingNotAllowedException);
  PsdMetaData psd;
  EXPECT_THROW(psd.AttachToWrite(stream.Get()), MetaDataWritingNotAllowedException);
}

// One small file per format, for the checks every decoder must pass.
const char* const kFormats[][2] = {
    {"f.png", "convert rose: OUT"},
    {"f.bmp", "convert rose: bmp3:OUT"},
    {"f.gif", "convert rose: OUT"},
    {"f.tif", "convert rose: -compress lzw OUT"},
    {"f.pcx", "convert rose: ppm:- | ppmtopcx -24bit > OUT"},
    {"f.wbmp", "convert rose: -monochrome pbm:- | pbmtowbmp > OUT"},
    {"f.psd", "convert rose: OUT"},
};

TEST_F(CodecBehaviourTest, EveryDecoderMakesThumbnails) {
  for (const auto& format : kFormats) {
    const std::string file = Make(format[0], format[1]);
    const auto metaData = MetaData::CreateRead(file.c_str());
    MetaDataItem thumbnail(ItemThumbnail);
    thumbnail.thumbnailWidth = 35;
    thumbnail.thumbnailHeight = 35;
    ASSERT_TRUE(metaData->GetItem(thumbnail)) << file;
    const auto bitmap = thumbnail.Get<std::shared_ptr<BitmapData>>();
    EXPECT_EQ(bitmap->GetWidth(), 35u) << file;
    // rose: is 70 × 46, and a 35 × 35 box keeps the aspect, so the height is 46 × 35 / 70 = 23.
    EXPECT_EQ(bitmap->GetHeight(), 23u) << file;
    // Every format's thumbnail comes out as 32-bit ARGB.
    EXPECT_EQ(bitmap->GetPixelFormat(), Format32bppArgb) << file;
  }
}

TEST_F(CodecBehaviourTest, EveryDecoderRefusesFramesOverThePixelLimit) {
  // This is one pixel under the 70 × 46 = 3220 of rose:, so every format refuses at open with
  // OverflowException.
  SetMaxFramePixels(70 * 46 - 1);
  for (const auto& format : kFormats) {
    const std::string file = Make(format[0], format[1]);
    EXPECT_THROW(MetaData::CreateRead(file.c_str()), OverflowException) << file;
  }
  // At exactly 3220 every file decodes, so a frame equal to the limit is allowed; the files made
  // by the first loop are reused.
  SetMaxFramePixels(70 * 46);
  for (const auto& format : kFormats) {
    EXPECT_NO_THROW(DecodeFrame(*MetaData::CreateRead(dir_.File(format[0]).c_str()))) << format[0];
  }
}

TEST_F(CodecBehaviourTest, AHugeHeaderInATinyFileIsRefusedBeforeAllocating) {
  // 60000 x 60000 at 24 bits would be 10 GB.
  const Bytes bmp = MakeBmp(60000, 60000, 24, 0, {}, Bytes(64, 0));
  // Opening alone must already fail, and any library Exception is accepted.
  EXPECT_THROW(Open(bmp), Exception);
  const Bytes wbmp = {0, 0, 0x83, 0xD4, 0x60, 0x83, 0xD4, 0x60, 0};
  const auto stream = com::MakeObject<com::MemoryStream>(wbmp);
  IInternalEventsHostImpl events;
  MemoryReader reader(wbmp.data(), wbmp.size());
  WbmpFrameDecoder decoder(events);
  // The WBMP decoder throws OverflowException from Attach on these nine bytes, before any frame
  // decode is asked for.
  EXPECT_THROW(decoder.Attach(reader), OverflowException);
}

TEST_F(CodecBehaviourTest, TruncatedFilesOfEveryFormatAreCorrupt) {
  for (const auto& format : kFormats) {
    const std::string file = Make(format[0], format[1]);
    Bytes bytes = ReadFileBytes(file);
    // Keep the header and a little of the pixel data.
    bytes.resize(std::string(format[0]) == "f.pcx" ? 300 : bytes.size() / 3);
    if (std::string(format[0]) == "f.wbmp") {
      // A WBMP is only recognised by its exact size, so its decoder is asked directly.
      IInternalEventsHostImpl events;
      MemoryReader reader(bytes.data(), bytes.size());
      WbmpFrameDecoder decoder(events);
      // Attach must succeed on the cut file; only decoding the frame throws.
      decoder.Attach(reader);
      std::shared_ptr<BitmapData> bitmap;
      EXPECT_THROW(decoder.DecodeFrame(bitmap, 0), MediaCorruptedException);
      continue;
    }
    try {
      // MediaCorruptedException is the expected outcome; any other library exception fails the
      // test, with its description.
      const auto metaData = Open(bytes);
      DecodeFrame(*metaData);
      ADD_FAILURE() << format[0] << " decoded from a third of its bytes";
    } catch (const MediaCorruptedException&) {
    } catch (const Exception& failure) {
      ADD_FAILURE() << format[0] << ": " << failure.Describe();
    }
  }
}

}  // namespace
}  // namespace Pixova
