/*
 * Tests how PSD layers are read, in two suites. The first suite has ImageMagick build layered
 * files through a shell. It then checks the frame count, each frame's pixels against ImageMagick's
 * decode, and each layer record against the page geometry that identify reports. The second suite
 * writes a tiny PSD byte by byte with PsdBuilder, with one field spoiled per case, and reads it
 * from a memory stream. It expects a named exception, or none, at two points: when the metadata is
 * created and when layer frame 1 is fetched. When neither step fails, it checks the merged image,
 * the frame count and the decoded layer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Exception.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/psd/PsdLayerData.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "tests/pixova/codecs/ReferenceDecode.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using Bytes = std::vector<std::uint8_t>;

// Layered files made by ImageMagick; OUT stands for the file made.
struct LayeredCase {
  const char* name;
  const char* command;
  // Expected frame count, which is the merged image plus each layer; for example Rgb8 gives 3.
  int frames;
  // Largest per-channel difference allowed against ImageMagick's decode of each frame.
  int tolerance;
  // Converts the reference to sRGB before comparing; only the Cmyk case needs it.
  bool referenceToRgb;
};

const LayeredCase kLayeredCases[] = {
    {"Rgb8",
     "convert -size 40x30 xc:red \\( -size 10x8 xc:blue -repage +5+6 \\) "
     "\\( -size 7x9 xc:'rgba(0,255,0,0.5)' -repage +20+10 \\) -depth 8 OUT",
     3, 0, false},
    {"Rgb16",
     "convert -size 40x30 xc:red \\( -size 10x8 xc:blue -repage +5+6 \\) "
     "\\( -size 7x9 xc:'rgba(0,255,0,0.5)' -repage +20+10 \\) -depth 16 OUT",
     3, 1, false},
    {"PicturesPackBits",
     "convert rose: \\( rose: -crop 30x20+10+10 +repage -repage +3+4 \\) "
     "\\( rose: -flop \\( -size 70x46 gradient:white-black \\) -compose CopyOpacity -composite "
     "-repage +1+2 \\) -compress rle OUT",
     3, 0, false},
    {"PicturesRaw",
     "convert rose: \\( rose: -crop 30x20+10+10 +repage -repage +3+4 \\) -compress none OUT", 2, 0,
     false},
    {"Gray",
     "convert rose: \\( rose: -crop 25x15+5+5 +repage -repage +8+9 \\) -colorspace gray OUT", 2, 0,
     false},
    {"GrayAlpha",
     "convert rose: \\( rose: -crop 25x15+5+5 +repage -alpha set -channel A -evaluate set 40% "
     "+channel -repage +8+9 \\) -colorspace gray OUT",
     2, 1, false},
    {"Cmyk",
     "convert rose: \\( rose: -crop 25x15+5+5 +repage -repage +8+9 \\) -colorspace cmyk OUT", 2, 1,
     true},
};

// Only the first "OUT" is replaced. A failing command is a non-fatal EXPECT, so the test goes on
// with a path that may not exist. The returned path lives inside dir and lasts only as long as dir
// does.
std::string MakeFile(const testsupport::TempFolder& dir, const LayeredCase& c) {
  const std::string file = dir.File(std::string(c.name) + ".psd");
  std::string command = c.command;
  command.replace(command.find("OUT"), 3, Quote(file));
  EXPECT_EQ(pixova_test::Run("bash -c " + Quote("set -o pipefail; " + command)), 0) << command;
  return file;
}

class LayeredPsdTest : public ::testing::TestWithParam<LayeredCase> {
 protected:
  // Held as a member so it spans the whole test body.
  LibraryScope library_;
};

TEST_P(LayeredPsdTest, EveryLayerEqualsImageMagicksDecodeOfIt) {
  const LayeredCase& c = GetParam();
  testsupport::TempFolder dir;
  const std::string file = MakeFile(dir, c);
  const std::unique_ptr<MetaData> metaData = MetaData::CreateRead(file.c_str());
  MetaDataItem count(ItemFrameCount);
  ASSERT_TRUE(metaData->GetItem(count));
  ASSERT_EQ(count.Get<std::int32_t>(), c.frames);
  for (int frame = 0; frame < c.frames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Opacity kFromFile compares alpha too, since PSD channels carry it. The frame field is set
    // after construction so the aggregate keeps its defaults.
    pixova_test::ReferenceCase reference{"made", c.name, c.tolerance,
                                         pixova_test::Opacity::kFromFile, c.referenceToRgb};
    reference.frame = frame;
    pixova_test::ExpectSameAsReference(file, reference);
  }
}

TEST_P(LayeredPsdTest, LayerRecordsMatchImageMagicksPageGeometry) {
  const LayeredCase& c = GetParam();
  testsupport::TempFolder dir;
  const std::string file = MakeFile(dir, c);
  // One line per frame: left, top, width, height, alpha.
  std::istringstream pages(pixova_test::RunCommand("identify -format '%X %Y %w %h %A\\n' " +
                                                   Quote(file) + " | tail -n +2"));
  const std::unique_ptr<MetaData> metaData = MetaData::CreateRead(file.c_str());
  // Starts at 1 because frame 0 is the merged image; its record is checked to be empty after the
  // loop.
  for (int frame = 1; frame < c.frames; ++frame) {
    int left = 0, top = 0, width = 0, height = 0;
    std::string alpha;
    // Fails if identify printed fewer lines than there are layers. The first line was dropped by
    // tail, so the second line pairs with layer 1.
    ASSERT_TRUE(pages >> left >> top >> width >> height >> alpha) << frame;
    MetaDataItem item(ItemPsdLayer, frame);
    ASSERT_TRUE(metaData->GetItem(item));
    const auto layer = item.Get<PsdLayerData>();
    EXPECT_EQ(layer.left, left) << frame;
    EXPECT_EQ(layer.top, top) << frame;
    // Right and bottom are exclusive, so the width is right minus left.
    EXPECT_EQ(layer.right - layer.left, width) << frame;
    EXPECT_EQ(layer.bottom - layer.top, height) << frame;
    EXPECT_EQ(layer.hasTransparency, alpha != "Undefined" && alpha != "False") << frame;
    // The expected name is "L" followed by the frame number, for example "L2" for frame 2.
    EXPECT_EQ(layer.name, u"L" + com::Utf8ToUtf16(std::to_string(frame))) << frame;
    EXPECT_TRUE(layer.visible);
  }
  MetaDataItem merged(ItemPsdLayer, 0);
  ASSERT_TRUE(metaData->GetItem(merged));
  EXPECT_TRUE(merged.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tools, LayeredPsdTest, ::testing::ValuesIn(kLayeredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A small RGB file written byte by byte, with layers whose fields a case can spoil.
struct PsdBuilder {
  // Written as a signed 16-bit count. Its absolute value is the number of records written, so -1
  // writes one record.
  std::int32_t layerCount = 1;
  // Each channel's id is its index, starting at 0.
  std::uint32_t channelsPerLayer = 3;
  // The default layer rectangle is 3 wide and 2 high.
  std::int32_t top = 0, left = 0, bottom = 2, right = 3;
  // 1 makes PackBits rows; any other value is written as the header with raw bytes.
  std::uint16_t compression = 0;
  // Added to the true lengths.
  std::int64_t sectionLengthDelta = 0;
  std::int64_t infoLengthDelta = 0;
  std::int64_t extraLengthDelta = 0;
  std::int64_t channelLengthDelta = 0;
  // Written ahead of each record's blend mode key; NoBlendSignature swaps it for another value.
  std::uint32_t blendSignature = 0x3842494D;
  // When false, each channel holds only its 2-byte compression word.
  bool withLayerPixels = true;

  // Big-endian; only the low 16 bits of v are kept.
  static void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  // Writes the low 32 bits big-endian. A negative sum passed in as uint64 therefore ends up as its
  // 32-bit two's complement.
  static void Put32(Bytes& b, std::uint64_t v) {
    Put16(b, static_cast<std::uint32_t>(v >> 16) & 0xFFFF);
    Put16(b, static_cast<std::uint32_t>(v) & 0xFFFF);
  }

  // Layout in order: the header, colour mode and resource lengths of zero, the layer section, then
  // a raw merged image of 4x3.
  Bytes Build() const {
    const std::uint32_t width = 4, height = 3;
    Bytes b = {'8', 'B', 'P', 'S'};
    Put16(b, 1);
    b.insert(b.end(), 6, 0);
    Put16(b, 3);
    Put32(b, height);
    Put32(b, width);
    Put16(b, 8);
    Put16(b, 3);
    Put32(b, 0);  // colour mode data
    Put32(b, 0);  // image resources

    // Computed in 64 bits so that -2000000000 to 2000000000 gives 4000000000 without overflow. An
    // upside-down rectangle wraps to a huge value here, which is why those cases turn off the
    // layer pixels.
    const std::uint64_t layerWidth = static_cast<std::uint64_t>(std::int64_t{right} - left);
    const std::uint64_t layerHeight = static_cast<std::uint64_t>(std::int64_t{bottom} - top);
    Bytes channelData;
    // Each channel's data begins with its own compression word.
    Put16(channelData, compression);
    if (withLayerPixels) {
      if (compression == 1) {
        // The row byte-count table comes first: 2 bytes per row.
        for (std::uint64_t y = 0; y < layerHeight; ++y) Put16(channelData, 2);
        for (std::uint64_t y = 0; y < layerHeight; ++y) {
          // Under PackBits, header byte n (as a negative value) repeats the next byte 1-n times.
          // So 1-width repeats 0x80 width times; width 3 gives -2, which repeats it 3 times.
          channelData.push_back(static_cast<std::uint8_t>(1 - layerWidth));
          channelData.push_back(0x80);
        }
      } else {
        // Raw data: 3x2 gives 6 bytes, so the channel is 8 bytes with its header. The PackBits
        // form is 10 bytes.
        channelData.insert(channelData.end(), layerWidth * layerHeight, 0x80);
      }
    }
    const std::uint32_t layers = static_cast<std::uint32_t>(std::abs(layerCount));
    Bytes info;
    // Truncated to 16 bits, so -257 is written as its two's complement.
    Put16(info, static_cast<std::uint16_t>(layerCount));
    for (std::uint32_t i = 0; i < layers; ++i) {
      Put32(info, static_cast<std::uint32_t>(top));
      Put32(info, static_cast<std::uint32_t>(left));
      Put32(info, static_cast<std::uint32_t>(bottom));
      Put32(info, static_cast<std::uint32_t>(right));
      // Each channel's recorded length is the true data size plus channelLengthDelta.
      Put16(info, channelsPerLayer);
      for (std::uint32_t c = 0; c < channelsPerLayer; ++c) {
        Put16(info, c);
        Put32(info, static_cast<std::uint64_t>(static_cast<std::int64_t>(channelData.size()) +
                                               channelLengthDelta));
      }
      Put32(info, blendSignature);
      // The blend mode key "norm", which the record test expects, followed by four bytes.
      info.insert(info.end(), {'n', 'o', 'r', 'm', 255, 0, 0, 0});
      // Two zero lengths, then a Pascal string of length 1 holding 'x', padded to 4 bytes. The
      // record test expects the name "x".
      const Bytes extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 'x', 0, 0};
      Put32(info,
            static_cast<std::uint64_t>(static_cast<std::int64_t>(extra.size()) + extraLengthDelta));
      info.insert(info.end(), extra.begin(), extra.end());
    }
    // Channel data follows all the records, one copy per channel, in record order.
    for (std::uint32_t i = 0; i < layers; ++i) {
      for (std::uint32_t c = 0; c < channelsPerLayer; ++c) {
        info.insert(info.end(), channelData.begin(), channelData.end());
      }
    }
    // The section holds the info length, the info itself, and then a zero global mask length.
    Bytes section;
    Put32(section,
          static_cast<std::uint64_t>(static_cast<std::int64_t>(info.size()) + infoLengthDelta));
    section.insert(section.end(), info.begin(), info.end());
    Put32(section, 0);  // global layer mask
    Put32(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(section.size()) +
                                        sectionLengthDelta));
    b.insert(b.end(), section.begin(), section.end());

    // Merged planes: red is 200, and green and blue are 10.
    Put16(b, 0);  // raw merged image: red, green, blue planes
    for (std::uint32_t c = 0; c < 3; ++c) b.insert(b.end(), width * height, c == 0 ? 200 : 10);
    return b;
  }
};

// Where a spoiled file must fail, and with which exception; "" for no failure.
struct HostileCase {
  const char* name;
  PsdBuilder file;
  // Class name expected from MetaData::CreateRead; "" means it must succeed.
  const char* atAttach;
  // Class name expected when frame 1 is fetched; "" means the layer must decode.
  const char* atLayer;
};

// Copies a default builder and applies one change. Lambdas without captures convert to the
// function pointer.
PsdBuilder With(void (*change)(PsdBuilder&)) {
  PsdBuilder builder;
  change(builder);
  return builder;
}

// Boundary pairs such as 256/257 layers and 256/257 channels show where limits start. Negative
// counts must behave like positive ones.
const HostileCase kHostileCases[] = {
    {"SoundLayer", PsdBuilder{}, "", ""},
    {"PackBitsLayer", With([](PsdBuilder& b) { b.compression = 1; }), "", ""},
    {"NegativeCountMeansTheSame", With([](PsdBuilder& b) { b.layerCount = -1; }), "", ""},
    {"AtMostLayers", With([](PsdBuilder& b) { b.layerCount = 256; }), "", ""},
    {"TooManyLayers", With([](PsdBuilder& b) { b.layerCount = 257; }), "MediaCorruptedException",
     ""},
    {"TooManyLayersNegative", With([](PsdBuilder& b) { b.layerCount = -257; }),
     "MediaCorruptedException", ""},
    {"AtMostChannels", With([](PsdBuilder& b) { b.channelsPerLayer = 256; }), "", ""},
    {"TooManyChannels", With([](PsdBuilder& b) { b.channelsPerLayer = 257; }),
     "MediaCorruptedException", ""},
    {"SectionPastTheEnd", With([](PsdBuilder& b) { b.sectionLengthDelta = 1000; }),
     "MediaCorruptedException", ""},
    {"InfoPastTheSection", With([](PsdBuilder& b) { b.infoLengthDelta = 5; }),
     "MediaCorruptedException", ""},
    {"InfoTooShortForItsRecords", With([](PsdBuilder& b) { b.infoLengthDelta = -20; }),
     "MediaCorruptedException", ""},
    {"ExtraDataPastTheInfo", With([](PsdBuilder& b) { b.extraLengthDelta = 100000; }),
     "MediaCorruptedException", ""},
    {"ChannelPastTheInfo", With([](PsdBuilder& b) { b.channelLengthDelta = 100000; }),
     "MediaCorruptedException", ""},
    {"ChannelLengthNearFourGigabytes",
     With([](PsdBuilder& b) { b.channelLengthDelta = 0xFFFFFF00; }), "MediaCorruptedException", ""},
    {"NoBlendSignature", With([](PsdBuilder& b) { b.blendSignature = 0x41414141; }),
     "MediaCorruptedException", ""},
    {"RawChannelShorterThanItsRows", With([](PsdBuilder& b) { b.withLayerPixels = false; }), "",
     "MediaCorruptedException"},
    {"ChannelWithoutItsCompression", With([](PsdBuilder& b) {
       // Without pixels the channel is 2 bytes; a delta of -2 records length 0, so even the
       // compression word is missing.
       b.withLayerPixels = false;
       b.channelLengthDelta = -2;
     }),
     "", "MediaCorruptedException"},
    {"PackBitsTableLongerThanTheChannel", With([](PsdBuilder& b) {
       // The PackBits channel is 10 bytes. A delta of -5 records 5, which is less than the
       // compression word plus the 4-byte row table.
       b.compression = 1;
       b.channelLengthDelta = -5;
     }),
     "", "MediaCorruptedException"},
    {"ZipChannel", With([](PsdBuilder& b) { b.compression = 2; }), "", "CompressionTypeException"},
    {"UpsideDownRectangle", With([](PsdBuilder& b) {
       // Height is -3. The pixels are off because the byte count would wrap.
       b.top = 5;
       b.bottom = 2;
       b.withLayerPixels = false;
     }),
     "", "MediaCorruptedException"},
    {"EmptyLayer", With([](PsdBuilder& b) {
       // A 0x0 rectangle; the channel holds only its compression word.
       b.bottom = 0;
       b.right = 0;
     }),
     "", "MediaCorruptedException"},
    {"LayerOverThePixelLimit", With([](PsdBuilder& b) {
       // 20000 x 20000 is 400,000,000 pixels.
       b.bottom = 20000;
       b.right = 20000;
       b.withLayerPixels = false;
     }),
     "", "OverflowException"},
    {"WiderThanAnyDocument", With([](PsdBuilder& b) {
       // The width is 4,000,000,000, which does not fit in a signed 32-bit value.
       b.left = -2000000000;
       b.right = 2000000000;
       b.bottom = 1;
       b.withLayerPixels = false;
     }),
     "", "MediaCorruptedException"},
};

// Returns the UTF-8 class name of a caught Exception, or "" if the body returned. Other exception
// types are not caught here.
std::string ExceptionOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Exception& e) {
    return com::Utf16ToUtf8(e.ClassName());
  }
  return "";
}

class HostilePsdTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  LibraryScope library_;
};

TEST_P(HostilePsdTest, FailsCleanlyWhereTheFieldIsUsed) {
  const HostileCase& c = GetParam();
  const auto stream = com::MakeObject<com::MemoryStream>(c.file.Build());
  std::unique_ptr<MetaData> metaData;
  ASSERT_EQ(ExceptionOf([&] { metaData = MetaData::CreateRead(stream.Get()); }), c.atAttach);
  // If CreateRead threw as expected, metaData is still null and nothing more is checked.
  if (!metaData) return;
  // The merged image never depends on the layers.
  MetaDataItem merged(ItemFrame, 0);
  ASSERT_TRUE(metaData->GetItem(merged));
  EXPECT_EQ(merged.Get<std::shared_ptr<BitmapData>>()->GetWidth(), 4u);
  MetaDataItem count(ItemFrameCount);
  ASSERT_TRUE(metaData->GetItem(count));
  // The merged frame plus one per layer; for example, a count of -1 gives 2.
  EXPECT_EQ(count.Get<std::int32_t>(), std::abs(c.file.layerCount) + 1);
  MetaDataItem layer(ItemFrame, 1);
  EXPECT_EQ(ExceptionOf([&] { metaData->GetItem(layer); }), c.atLayer);
  // An empty atLayer string means the layer must decode.
  if (*c.atLayer == 0) {
    const auto bitmap = layer.Get<std::shared_ptr<BitmapData>>();
    // The 3x2 size comes from the default layer rectangle, not from the 4x3 document.
    EXPECT_EQ(bitmap->GetWidth(), 3u);
    EXPECT_EQ(bitmap->GetHeight(), 2u);
    EXPECT_EQ(bitmap->GetPixelFormat(), Format24bppRgb);
    EXPECT_EQ(bitmap->GetScanlineRef(1)[0], 0x80);
    MetaDataItem record(ItemPsdLayer, 1);
    ASSERT_TRUE(metaData->GetItem(record));
    EXPECT_EQ(record.Get<PsdLayerData>().blendMode, "norm");
    EXPECT_EQ(record.Get<PsdLayerData>().name, u"x");
  }
}

INSTANTIATE_TEST_SUITE_P(Built, HostilePsdTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pixova
