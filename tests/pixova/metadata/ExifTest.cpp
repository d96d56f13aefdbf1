/*
 * Tests the EXIF reader and writer. ExifData parses a TIFF-structured block into per-directory
 * tables and serialises it for a JPEG APP1 segment. ExifDataStorage addresses those entries by
 * numeric keys or names and renders values as text. A key is either a plain tag number, kept in
 * the directory that tag belongs to, or 0xF0, a directory index byte and the 16-bit tag. Blocks
 * come from exiftool-written JPEGs, sample files, BlockBuilder and StripThumbnailExifBlock;
 * results are checked through the library and by reading written JPEGs back with exiftool. Damaged
 * or oversized input must end in library exceptions, a recorded exception or partial data.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "TestFiles.h"
#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/TiffBlockWriter.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/StripThumbnailBlock.h"

namespace Pixova {
namespace {

using test::Bytes;

// Fixture holding the library scope and a scratch folder. Its helpers build JPEGs with the
// external tools and read values back through exiftool or ExifDataStorage.
class ExifTest : public ::testing::Test {
 protected:
  // A small JPEG with EXIF written by exiftool in the given byte order.
  Bytes MakeJpeg(const std::string& order, const std::string& tags) {
    // The gradient base is rebuilt on every call, and the output name depends on the byte order,
    // so "II" and "MM" calls write different files.
    const auto base = dir_.Path() / "base.jpg";
    const auto out = dir_.Path() / ("exif-" + order + ".jpg");
    // exiftool refuses to write with -o to a file that already exists, so a leftover from an
    // earlier call is removed first.
    std::filesystem::remove(out);
    // ASSERT cannot be used in a function that returns a value, so a failed tool run is only
    // recorded, and the file read below still proceeds.
    EXPECT_TRUE(test::Run("convert -size 40x30 gradient:red-blue " + pixova_test::Quote(base)));
    // kTags is pasted in unquoted, so its own shell quoting, as in 'Model 7', is interpreted by
    // the shell.
    EXPECT_TRUE(test::Run("exiftool -q -ExifByteOrder=" + order + " " + tags + " -o " +
                          pixova_test::Quote(out) + " " + pixova_test::Quote(base)));
    return pixova_test::ReadFileBytes(out);
  }

  // Every tag exiftool reads from `jpeg`, as numbers, by "Group:Name" and by "Name" (the
  // first group that has it).
  std::map<std::string, std::string> ExiftoolValues(const Bytes& jpeg) {
    // Written under a fixed name in the fixture's folder, so each call overwrites the previous
    // check file.
    const auto path = dir_.Path() / "check.jpg";
    pixova_test::WriteFileBytes(path, jpeg);
    std::map<std::string, std::string> values;
    // -a keeps duplicate tags, -G1 puts each line's family-1 group in brackets, -s prints tag
    // names instead of descriptions, and -n gives numbers without print conversion. A failed run
    // yields no lines and therefore an empty map.
    std::istringstream lines(
        test::Run("exiftool -a -G1 -s -n " + pixova_test::Quote(path)).value_or(""));
    // A usable line looks like "[ExifIFD]   ExposureTime : 0.008"; lines without the bracketed
    // group or the " : " separator are skipped.
    for (std::string line; std::getline(lines, line);) {
      const auto close = line.find(']');
      const auto colon = line.find(" : ");
      // line.empty() is tested before line[0] is read, so a blank line never indexes an empty
      // string.
      if (line.empty() || line[0] != '[' || close == std::string::npos ||
          colon == std::string::npos) {
        continue;
      }
      // For the example line, the group is "ExifIFD", the name after trimming spaces is
      // "ExposureTime", and the value is "0.008".
      const std::string group = line.substr(1, close - 1);
      std::string name = line.substr(close + 1, colon - close - 1);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      const std::string value = line.substr(colon + 3);
      // The qualified key always takes the latest value, while emplace leaves an existing
      // bare-name key alone. The bare name therefore keeps the value from the first group that
      // listed it.
      values[group + ":" + name] = value;
      values.emplace(name, value);
    }
    return values;
  }

  // An absent tag comes back as an empty string, which callers compare against directly.
  std::string ExiftoolValue(const Bytes& jpeg, const std::string& tag) {
    const auto values = ExiftoolValues(jpeg);
    const auto found = values.find(tag);
    return found == values.end() ? "" : found->second;
  }

  // Looks the name up with StringToKey, failing the test for an unknown name, and returns the text
  // rendering. The boolean from GetEntryAsString is not checked, so an absent entry gives an empty
  // string.
  std::u16string Text(const ExifDataStorage& storage, const char16_t* name) {
    std::uint32_t key = 0;
    EXPECT_TRUE(ExifDataStorage::StringToKey(name, key)) << com::Utf16ToUtf8(name);
    std::u16string text;
    storage.GetEntryAsString(key, text);
    return text;
  }

  // Declared before dir_, so it is constructed first and destroyed last, around the folder and
  // every test body.
  LibraryScope library_;
  // Scratch location for the generated JPEGs, thumbnails and check files.
  testsupport::TempFolder dir_;
};

// exiftool arguments shared by the byte-order tests. A '#' after a tag name writes the number as
// given instead of converting text, so Orientation#=6 stores 6. Expectations below show the
// conversions: ExposureTime 0.008 reads back as 1/125, GPSLatitude 48.5 as 48 degrees 30 minutes,
// and GPSLongitude 2.25 as 2 degrees 15 minutes.
const std::string kTags =
    "-Make=Pixcam -Model='Model 7' -Orientation#=6 -IFD0:XResolution=300 "
    "-IFD0:YResolution=300 -IFD0:ResolutionUnit#=2 -ExposureTime=0.008 -FNumber=2.8 "
    "-ISO=200 -EXIF:Flash#=25 -DateTimeOriginal='2024:05:06 07:08:09' -ExposureCompensation=-0.5 "
    "-MeteringMode#=5 -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 "
    "-GPSLongitudeRef=E -GPSSpeedRef#=K -InteropIndex=R98";

// Parses exiftool's output in both byte orders. It checks each tag's text rendering through
// ExifDataStorage, then raw values through plain and pseudo-keys.
TEST_F(ExifTest, ReadsValuesWrittenByExiftoolInBothByteOrders) {
  // Each literal is copied into a std::string, so order == "II" compares text, not pointers.
  for (const std::string order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    ExifDataStorage storage;
    // The EXIF block taken from the generated JPEG is parsed into the storage's ExifData tables.
    storage.Data().Initialize(test::ExifBlock(MakeJpeg(order, kTags)));
    EXPECT_EQ(storage.Data().ByteOrder(),
              order == "II" ? ExifByteOrder::LittleEndian : ExifByteOrder::BigEndian);
    EXPECT_EQ(Text(storage, u"ExifMake"), u"Pixcam");
    EXPECT_EQ(Text(storage, u"ExifModel"), u"Model 7");
    // Orientation was written as the number 6, which the library renders as "rotate 90".
    EXPECT_EQ(Text(storage, u"ExifOrientation"), u"rotate 90");
    EXPECT_EQ(Text(storage, u"ExifXResolution"), u"300/1");
    EXPECT_EQ(Text(storage, u"ExifResolutionUnit"), u"inches");
    EXPECT_EQ(Text(storage, u"ExifExposureTime"), u"1/125");
    EXPECT_EQ(Text(storage, u"ExifISOSpeedRatings"), u"200");
    EXPECT_EQ(Text(storage, u"ExifFlash"), u"flash fired");
    EXPECT_EQ(Text(storage, u"ExifMeteringMode"), u"pattern");
    EXPECT_EQ(Text(storage, u"ExifExposureBiasValue"), u"-1/2");
    EXPECT_EQ(Text(storage, u"ExifDateTimeOriginal"), u"2024:05:06 07:08:09");
    // 48.5 degrees becomes 48 degrees, 0.5 x 60 = 30 minutes and 0 seconds, printed with two
    // decimals and the reference letter appended.
    EXPECT_EQ(Text(storage, u"ExifGpsLatitude"), u"48.00/30.00/0.00N");
    EXPECT_EQ(Text(storage, u"ExifGpsLongitude"), u"2.00/15.00/0.00E");
    EXPECT_EQ(Text(storage, u"ExifGpsSpeedRef"), u"Km/h");
    EXPECT_EQ(Text(storage, u"ExifInteroperabilityIndex"), u"R98");
    // Only the length is checked: four bytes, whatever version exiftool writes.
    EXPECT_EQ(Text(storage, u"ExifExifVersion").size(), 4u);

    DataItem value;
    // 274 is 0x112, so plain key 274 and pseudo-key 0xF0000112 (directory 0, tag 0x112) reach the
    // same entry and both read 6.
    ASSERT_TRUE(storage.GetEntry(274, value));
    EXPECT_EQ(value.Get<int>(), 6);
    ASSERT_TRUE(storage.GetEntry(0xF0000112, value));
    EXPECT_EQ(value.Get<int>(), 6);
    // MakeKey addresses tag 33434 in the EXIF directory. 33434 is 0x829A, the tag behind the name
    // ExifExposureTime, and the stored value is the exact rational 1/125 rather than 0.008.
    ASSERT_TRUE(storage.GetEntry(ExifDataStorage::MakeKey(ExifIfd::Exif, 33434), value));
    EXPECT_EQ(value.Get<UnsignedRational>(), (UnsignedRational{1, 125}));
  }
}

// Parses, adds an ImageDescription (tag 270), then serialises for JPEG. The result is checked
// against exiftool's reading of the source, exiftool's validation warnings, and a second parse by
// the library.
TEST_F(ExifTest, SerialisedBlockReadsBackInExiftoolWithTheSameValues) {
  for (const std::string order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    const Bytes source = MakeJpeg(order, kTags);
    ExifDataStorage storage;
    storage.Data().Initialize(test::ExifBlock(source));
    const DataItem description(std::u16string(u"Written by Pixova"));
    ASSERT_TRUE(storage.SetEntry(270, std::span(&description, 1)));
    // WithMarker places the serialised block into the source JPEG as an APP1 (0xE1) segment.
    const Bytes written = test::WithMarker(source, 0xE1, storage.Data().SerializeForJpeg());

    const auto read = ExiftoolValues(written);
    const auto original = ExiftoolValues(source);
    // The source's byte order is kept in the written block.
    EXPECT_EQ(read.at("ExifByteOrder"), order);
    for (const char* tag :
         {"Make", "Model", "Orientation", "IFD0:XResolution", "ExposureTime", "FNumber", "ISO",
          "Flash", "DateTimeOriginal", "ExposureCompensation", "MeteringMode", "GPSLatitude",
          "GPSLatitudeRef", "GPSLongitude", "InteropIndex", "ExifVersion"}) {
      // ASSERT here guards the original.at(tag) below, which would throw for a tag exiftool did
      // not report in the source.
      ASSERT_TRUE(original.contains(tag)) << tag;
      // "<missing>" never equals a real value, so a tag dropped by the writer fails with a
      // readable message instead of an exception from at().
      EXPECT_EQ(read.count(tag) ? read.at(tag) : "<missing>", original.at(tag)) << tag;
    }
    EXPECT_EQ(read.count("ImageDescription") ? read.at("ImageDescription") : "",
              "Written by Pixova");
    // exiftool's structural checks find nothing the source did not have.
    const std::string validate = "exiftool -validate -warning -a -s3 ";
    pixova_test::WriteFileBytes(dir_.Path() / "check.jpg", written);
    const auto written_validation =
        test::Run(validate + pixova_test::Quote(dir_.Path() / "check.jpg"));
    // The same path is reused: the written file is validated first, then the source overwrites it
    // for the second run.
    pixova_test::WriteFileBytes(dir_.Path() / "check.jpg", source);
    // Equal output means the rewrite added no warning and removed none; warnings the source
    // already had are accepted.
    EXPECT_EQ(written_validation,
              test::Run(validate + pixova_test::Quote(dir_.Path() / "check.jpg")));

    // The written block parses to the same tables.
    ExifData again;
    again.Initialize(test::ExifBlock(written));
    // Directory indices 0, 2, 3 and 4 are the primary, EXIF, GPS and interoperability directories
    // of the key layout; 1, the thumbnail directory, is not compared.
    for (std::uint32_t ifd : {0u, 2u, 3u, 4u}) {
      for (const auto& [tag, entry] : storage.Data().GetTable(static_cast<ExifIfd>(ifd))) {
        // 34665, 34853 and 40965 are the pointer tags to the EXIF, GPS and interoperability
        // directories. Their values are offsets that change whenever the block is laid out anew,
        // so only the other entries must match byte for byte.
        if (tag == 34665 || tag == 34853 || tag == 40965) continue;
        const ExifEntry* read = again.FindEntry(static_cast<ExifIfd>(ifd), tag);
        ASSERT_NE(read, nullptr) << tag;
        EXPECT_EQ(read->data, entry.data) << tag;
      }
    }
  }
}

// Embeds a JPEG thumbnail with exiftool and checks several things: the library keeps the bytes and
// decodes them, writing back preserves them, and a replacement bitmap is encoded with its
// resolution.
TEST_F(ExifTest, EmbeddedThumbnailIsReadAndWrittenBack) {
  const auto thumb = dir_.Path() / "thumb.jpg";
  ASSERT_TRUE(
      test::Run("convert -size 16x12 gradient:green-yellow -density 96 -units "
                "PixelsPerInch " +
                pixova_test::Quote(thumb)));
  const Bytes thumbBytes = pixova_test::ReadFileBytes(thumb);
  // The "<=" form makes exiftool read the tag value from the file rather than take the path as
  // text. The inner single quotes keep the shell from treating '<' as a redirection.
  const Bytes source = MakeJpeg("MM", "-Make=T '-ThumbnailImage<=" + thumb.string() + "'");

  ExifDataStorage storage;
  storage.Data().Initialize(test::ExifBlock(source));
  ASSERT_NE(storage.Data().GetThumbnail(), nullptr);
  // The stored thumbnail is the embedded file byte for byte.
  EXPECT_EQ(storage.Data().GetThumbnail()->data, thumbBytes);
  DataItem value;
  // Through kThumbnailKey, the same thumbnail comes back decoded to a bitmap of the generated 16
  // by 12 size.
  ASSERT_TRUE(storage.GetEntry(ExifDataStorage::kThumbnailKey, value));
  const auto decoded = value.Get<std::shared_ptr<BitmapData>>();
  EXPECT_EQ(decoded->GetWidth(), 16u);
  EXPECT_EQ(decoded->GetHeight(), 12u);

  const Bytes written = test::WithMarker(source, 0xE1, storage.Data().SerializeForJpeg());
  const auto out = dir_.Path() / "check.jpg";
  pixova_test::WriteFileBytes(out, written);
  const auto extracted = dir_.Path() / "extracted.jpg";
  ASSERT_TRUE(test::Run("exiftool -b -ThumbnailImage " + pixova_test::Quote(out) + " > " +
                        pixova_test::Quote(extracted)));
  // An unchanged thumbnail is written out with the same bytes it was read with.
  EXPECT_EQ(pixova_test::ReadFileBytes(extracted), thumbBytes);
  // In IFD1, Compression 6 is the value ValueTexts renders as "jpeg", and ResolutionUnit 2 is the
  // value the first test renders as "inches".
  EXPECT_EQ(ExiftoolValue(written, "IFD1:Compression"), "6");
  EXPECT_EQ(ExiftoolValue(written, "IFD1:ResolutionUnit"), "2");

  // A new thumbnail bitmap is encoded as JPEG and written with its resolution.
  auto replacement = std::make_shared<BitmapData>(20, 10, Format24bppRgb);
  replacement->SetHorizontalResolution(150);
  replacement->SetVerticalResolution(150);
  const DataItem item(replacement);
  ASSERT_TRUE(storage.SetEntry(ExifDataStorage::kThumbnailKey, std::span(&item, 1)));
  const Bytes rewritten = test::WithMarker(source, 0xE1, storage.Data().SerializeForJpeg());
  EXPECT_EQ(ExiftoolValue(rewritten, "IFD1:XResolution"), "150");
  pixova_test::WriteFileBytes(out, rewritten);
  ASSERT_TRUE(test::Run("exiftool -b -ThumbnailImage " + pixova_test::Quote(out) + " > " +
                        pixova_test::Quote(extracted)));
  // -s3 prints the bare value, so the extracted data must itself be a picture that exiftool
  // measures as 20x10.
  EXPECT_EQ(test::Run("exiftool -s3 -ImageSize " + pixova_test::Quote(extracted)), "20x10");
}

// Checks name and key conversion in both directions, and that malformed keys are refused with
// ArgumentException.
TEST_F(ExifTest, KeyNamesAndPseudoKeys) {
  std::uint32_t key = 0;
  // Name lookup ignores case, while KeyToString returns the canonical capitalisation.
  EXPECT_TRUE(ExifDataStorage::StringToKey(u"exifdatetimeoriginal", key));
  // 0xF0029003 reads as prefix 0xF0, directory 0x02 (EXIF) and tag 0x9003, which is 36867, the
  // date tag the fixed-size test below writes.
  EXPECT_EQ(key, 0xF0029003u);
  std::u16string name;
  EXPECT_TRUE(ExifDataStorage::KeyToString(0xF0029003, name));
  EXPECT_EQ(name, u"ExifDateTimeOriginal");
  // Names need the Exif prefix; the bare name is not recognised.
  EXPECT_FALSE(ExifDataStorage::StringToKey(u"DateTimeOriginal", key));

  // Each pair must convert both ways. The directory byte follows the names: 00 primary, 01
  // thumbnail, 02 EXIF, 03 GPS, 04 interoperability. 0xF00FF00F is the whole-thumbnail key, and
  // ExifPhotoshop lies in the primary directory as tag 0x8649.
  const struct {
    const char16_t* name;
    std::uint32_t key;
  } cases[] = {{u"ExifImageWidth", 0xF0000100},
               {u"ExifThumbnailWidth", 0xF0010100},
               {u"ExifExposureTime", 0xF002829A},
               {u"ExifGpsVersionID", 0xF0030000},
               {u"ExifInteroperabilityIndex", 0xF0040001},
               {u"ExifThumbnail", 0xF00FF00F},
               {u"ExifShutterSpeed", 0xF0029201},
               {u"ExifPhotoshop", 0xF0008649}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ExifDataStorage::StringToKey(c.name, key)) << com::Utf16ToUtf8(c.name);
    EXPECT_EQ(key, c.key);
    ASSERT_TRUE(ExifDataStorage::KeyToString(c.key, name));
    EXPECT_EQ(name, c.name);
  }
  // A plain tag number converts to a name too: 274, tag 0x112, is ExifOrientation.
  EXPECT_TRUE(ExifDataStorage::KeyToString(274, name));
  EXPECT_EQ(name, u"ExifOrientation");

  // Each rejected key breaks a different part of the layout. 0x10000 exceeds the 16-bit tag range
  // without the 0xF0 prefix, 0xF0050001 names directory 5, 0xE0000112 has the wrong prefix, and
  // 0xF00FF00E is one below the thumbnail key. Even HasEntry on an empty storage must throw.
  for (std::uint32_t bad : {0x10000u, 0xF0050001u, 0xE0000112u, 0xF00FF00Eu}) {
    try {
      ExifDataStorage().HasEntry(bad);
      // Reached only if HasEntry returned instead of throwing; the key is printed in hex to
      // identify it.
      ADD_FAILURE() << std::hex << bad;
    } catch (const ArgumentException& e) {
      EXPECT_NE(e.Message().find(u"Incorrect key-value has been specified."), std::u16string::npos);
    }
  }
}

// Orientation is set in two directories: plain key 274 for the primary one and 0xF0010112 for the
// thumbnail. Each reads back its own value. Removing by pseudo-key 0xF0000112 deletes the
// plain-key entry and leaves the thumbnail one.
TEST_F(ExifTest, PlainAndPseudoKeysAddressTheirDirectories) {
  ExifDataStorage storage;
  const DataItem six(6), one(1);
  ASSERT_TRUE(storage.SetEntry(274, std::span(&six, 1)));
  ASSERT_TRUE(storage.SetEntry(0xF0010112, std::span(&one, 1)));
  DataItem value;
  ASSERT_TRUE(storage.GetEntry(0xF0000112, value));
  EXPECT_EQ(value.Get<int>(), 6);
  ASSERT_TRUE(storage.GetEntry(0xF0010112, value));
  EXPECT_EQ(value.Get<int>(), 1);
  storage.RemoveEntry(0xF0000112);
  EXPECT_FALSE(storage.HasEntry(274));
  EXPECT_TRUE(storage.HasEntry(0xF0010112));
}

// Checks that SetEntry enforces the number of values a tag allows, refuses a tag in a directory it
// does not belong to, and fits fixed-size values to their size.
TEST_F(ExifTest, SetEntryChecksCountsAndKnownTags) {
  ExifDataStorage storage;
  const DataItem two[] = {DataItem(UnsignedRational{300, 1}), DataItem(UnsignedRational{1, 1})};
  // Tag 282, rendered below as "300/1", takes a single rational, so a span of two throws.
  EXPECT_THROW(storage.SetEntry(282, two), ArgumentException);
  // Called again to read the full message; the EXPECT_THROW above ensures the catch block runs.
  try {
    storage.SetEntry(282, two);
  } catch (const ArgumentException& e) {
    EXPECT_EQ(e.Message(),
              u"Argument has an unappropriate value (number of values). (Number of values is "
              u"incorrect for specified EXIF tag.).");
  }
  // The first of the two values alone is accepted.
  EXPECT_TRUE(storage.SetEntry(282, std::span(two, 1)));
  std::u16string text;
  EXPECT_TRUE(storage.GetEntryAsString(282, text));
  EXPECT_EQ(text, u"300/1");
  const DataItem any(5);
  // 0xF0000001 asks for tag 1 in the primary directory. Tag 1 belongs to the interoperability
  // directory (ExifInteroperabilityIndex is 0xF0040001), so SetEntry returns false instead of
  // throwing.
  EXPECT_FALSE(storage.SetEntry(0xF0000001, std::span(&any, 1)));  // not an IFD0 tag

  // Fixed-size ASCII is cut and terminated; fixed-size bytes are padded.
  const DataItem date(std::u16string(u"2024:01:02 03:04:05 and more"));
  // 36867 holds 20 ASCII bytes. The 28-character text is cut to the 19 characters "2024:01:02
  // 03:04:05" plus a terminating NUL, giving count 20.
  ASSERT_TRUE(storage.SetEntry(36867, std::span(&date, 1)));
  EXPECT_EQ(storage.Data().FindEntry(ExifIfd::Exif, 36867)->count, 20u);
  EXPECT_TRUE(storage.GetEntryAsString(36867, text));
  EXPECT_EQ(text, u"2024:01:02 03:04:05");
  // 36864 holds four bytes, so the two given are followed by two zero bytes.
  const DataItem version(Bytes{'0', '2'});
  ASSERT_TRUE(storage.SetEntry(36864, std::span(&version, 1)));
  EXPECT_EQ(storage.Data().FindEntry(ExifIfd::Exif, 36864)->data, (Bytes{'0', '2', 0, 0}));
}

// Builds little-endian blocks by hand for the cases no tool writes.
class BlockBuilder {
 public:
  // Writes the 8-byte TIFF header: byte-order mark, the number 42, and 8 as the offset of IFD0, so
  // the first Count starts IFD0 right after the header. Each later call appends in order. Callers
  // must lay directories and values out in file order and compute offsets themselves; a directory
  // of n entries takes 2 + 12n + 4 bytes.
  explicit BlockBuilder(ExifByteOrder order = ExifByteOrder::LittleEndian) : writer_(order) {
    writer_.PutBytes(order == ExifByteOrder::LittleEndian ? Bytes{'I', 'I'} : Bytes{'M', 'M'});
    writer_.Put16(42);
    writer_.Put32(8);
  }
  // Two-byte entry count that opens a directory.
  BlockBuilder& Count(std::uint16_t n) {
    writer_.Put16(n);
    return *this;
  }
  // One 12-byte directory entry: tag, type, count, and a 4-byte field that holds either the value
  // itself or an offset to it.
  BlockBuilder& Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                      std::uint32_t value) {
    writer_.Put16(tag);
    writer_.Put16(type);
    writer_.Put32(count);
    writer_.Put32(value);
    return *this;
  }
  // Appends bytes unchanged, for data stored outside a directory.
  BlockBuilder& Raw(const Bytes& bytes) {
    writer_.PutBytes(bytes);
    return *this;
  }
  // Offset of the next directory, with 0 ending the chain; it closes the directory being written.
  BlockBuilder& Next(std::uint32_t offset) {
    writer_.Put32(offset);
    return *this;
  }
  Bytes Take() { return writer_.Take(); }

 private:
  TiffBlockWriter writer_;
};

// An ASCII value of four characters with no terminator: the parser counts it as 5 by adding the
// NUL, and the text still reads "Abcd".
TEST_F(ExifTest, AsciiWithoutTerminatorGrowsByOne) {
  // IFD0 at 8: one entry, Make, ASCII count 4 stored inline as "Abcd".
  Bytes block = BlockBuilder().Count(1).Entry(271, 2, 4, 0).Next(0).Take();
  // The value field starts at 8 (header) + 2 (count) + 8 (tag, type, count) = 18; four bytes fit
  // inline, so no offset is needed.
  std::copy_n("Abcd", 4, block.begin() + 8 + 2 + 8);
  ExifData data;
  data.Initialize(block);
  const ExifEntry* make = data.FindEntry(ExifIfd::Primary, 271);
  ASSERT_NE(make, nullptr);
  EXPECT_EQ(make->count, 5u);
  std::u16string text;
  EXPECT_TRUE(data.GetTagString(271, ExifIfd::Primary, &text));
  EXPECT_EQ(text, u"Abcd");
}

// An empty IFD0 takes 2 + 4 bytes, from 8 to 14, so Next(14) puts IFD1 right after it. A thumbnail
// offset (513) without a length (514) must throw UnexpectedException, while a length of 0 means no
// thumbnail.
TEST_F(ExifTest, ThumbnailOffsetWithoutLengthFailsAndZeroLengthMeansNone) {
  // IFD0 empty, IFD1 at 14.
  const Bytes noLength =
      BlockBuilder().Count(0).Next(14).Count(1).Entry(513, 4, 1, 100).Next(0).Take();
  ExifData data;
  try {
    data.Initialize(noLength);
    // Reached only if Initialize accepted the block without a length tag.
    ADD_FAILURE();
  } catch (const UnexpectedException& e) {
    EXPECT_NE(e.Message().find(
                  u"Thumbnail length tag cannot be found while thumbnail offset tag is presented."),
              std::u16string::npos);
  }
  const Bytes zeroLength = BlockBuilder()
                               .Count(0)
                               .Next(14)
                               .Count(2)
                               .Entry(513, 4, 1, 100)
                               .Entry(514, 4, 1, 0)
                               .Next(0)
                               .Take();
  // The block is 8 + 6 + (2 + 24 + 4) = 44 bytes, so offset 100 lies past its end. Initialize
  // still succeeds because the length is 0, and no thumbnail is kept.
  data.Initialize(zeroLength);
  EXPECT_EQ(data.GetThumbnail(), nullptr);
}

// Sets one value per case and compares the library's text rendering exactly. The cases cover
// enumerations (orientation, compression, flash, light source), byte and string codes, a signed
// rational and a plain number.
TEST_F(ExifTest, ValueTexts) {
  ExifDataStorage storage;
  // ASSERT inside a lambda leaves only the lambda, so a failed SetEntry still lets the text check
  // in the loop run.
  auto set = [&](std::uint32_t key, DataItem value) {
    ASSERT_TRUE(storage.SetEntry(key, std::span(&value, 1)));
  };
  const struct {
    std::uint32_t key;
    DataItem value;
    std::u16string text;
  } cases[] = {
      {274, DataItem(7), u"unknown"},
      {274, DataItem(8), u"rotate 270"},
      {259, DataItem(6), u"jpeg"},
      {262, DataItem(5), u"Cmyk"},
      {296, DataItem(4), u"milimeter"},
      {37385, DataItem(0x19), u"flash fired"},
      {37385, DataItem(0x18), u"flash did not fire"},
      {37384, DataItem(17), u"standart light A"},
      {40961, DataItem(65535), u"uncalibrated"},
      {41990, DataItem(3), u"night scene"},
      {41728, DataItem(Bytes{3}), u"digital still camera"},
      {5, DataItem(Bytes{0}), u"sea level"},
      {14, DataItem(std::u16string(u"T")), u"true direction"},
      {25, DataItem(std::u16string(u"X")), u"X"},
      {37377, DataItem(Rational{-7, 3}), u"-7/3"},
      {34855, DataItem(400), u"400"},
  };
  for (const auto& c : cases) {
    set(c.key, c.value);
    std::u16string text;
    EXPECT_TRUE(storage.GetEntryAsString(c.key, text));
    // The key is streamed so that a failing case can be told apart among repeated tags such as 274
    // and 37385.
    EXPECT_EQ(text, c.text) << c.key;
  }
  std::u16string text;
  // The thumbnail key holds a bitmap and has no text form, and 33432 was never set; both calls
  // return false, and text stays empty.
  EXPECT_FALSE(storage.GetEntryAsString(ExifDataStorage::kThumbnailKey, text));
  EXPECT_FALSE(storage.GetEntryAsString(33432, text));
  EXPECT_TRUE(text.empty());
}

// A 70000-byte maker note exceeds the 65535 bytes a JPEG segment length can express. With the
// maker-note flag on, FitsInJpegSegment reports false and SerializeForJpeg throws
// JpegMarkerException. With the flag off, the note is left out and the rest fits.
TEST_F(ExifTest, OversizedMakerNoteIsRefusedBeforeWriting) {
  ExifDataStorage storage;
  const DataItem note(Bytes(70000, 0x55));
  ASSERT_TRUE(storage.SetEntry(37500, std::span(&note, 1)));
  storage.Data().SetWriteMakerNote(true);
  EXPECT_FALSE(storage.Data().FitsInJpegSegment());
  EXPECT_THROW(storage.Data().SerializeForJpeg(), JpegMarkerException);
  storage.Data().SetWriteMakerNote(false);  // the note is left out
  EXPECT_TRUE(storage.Data().FitsInJpegSegment());
  EXPECT_NO_THROW(storage.Data().SerializeForJpeg());
}

// The overhead works out to 12 x 5 + 12 + 24 = 96 bytes. The two sizes, 65438 and 65440, sit one
// byte either side of 65439, where 96 plus the value reaches 65535 exactly.
TEST_F(ExifTest, FitsInJpegSegmentAtTheLimit) {
  // A user comment alone: 12 x (1 + 4) + 12 for the missing EXIF pointer + 24 + the value.
  for (const auto& [size, fits] :
       {std::pair{65535u - 96u - 1u, true}, {65535u - 96u + 1u, false}}) {
    ExifDataStorage storage;
    const DataItem comment(Bytes(size, 'c'));
    // 37510 takes the comment as raw bytes, so the count equals size.
    ASSERT_TRUE(storage.SetEntry(37510, std::span(&comment, 1)));
    EXPECT_EQ(storage.Data().FitsInJpegSegment(), fits) << size;
    if (fits) {
      // Where it fits, the serialised output stays within 65535 bytes as well.
      EXPECT_LE(storage.Data().SerializeForJpeg().size(), 65535u);
    } else {
      EXPECT_THROW(storage.Data().SerializeForJpeg(), JpegMarkerException);
    }
  }
}

// IFD0 at 8 takes 2 + 12 + 4 = 18 bytes and ends at 26, where the EXIF directory starts. That
// directory ends at 44, and padding with zeros to 310 lets the note fill bytes 300 to 309.
TEST_F(ExifTest, MakerNoteKeepsItsOffsetWhenWritten) {
  // IFD0 at 8 with the EXIF pointer; the EXIF IFD at 26 holds a 10-byte maker note at 300.
  Bytes block = BlockBuilder()
                    .Count(1)
                    .Entry(34665, 4, 1, 26)
                    .Next(0)
                    .Count(1)
                    .Entry(37500, 7, 10, 300)
                    .Next(0)
                    .Take();
  block.resize(310, 0);
  const Bytes note = {'N', 'o', 't', 'e', 0, 1, 2, 3, 4, 5};
  std::copy(note.begin(), note.end(), block.begin() + 300);
  ExifData data;
  data.Initialize(block);
  // The parser keeps the offset at which the note was found.
  EXPECT_EQ(data.MakerNoteOffset(), 300u);

  // The output is wrapped in a minimal JPEG of start and end markers and extracted again. Being
  // shorter than 300 bytes, it cannot hold the note at its old offset, which shows the note is
  // dropped while the flag is off.
  EXPECT_EQ(
      test::ExifBlock(test::WithMarker({0xFF, 0xD8, 0xFF, 0xD9}, 0xE1, data.SerializeForJpeg()))
              .size() < 300,
      true);  // left out without the flag
  data.SetWriteMakerNote(true);
  const Bytes written = data.SerializeForJpeg();
  // The first six bytes of the serialised segment come before the TIFF header; dropping them makes
  // offsets count from the header, as they do in block.
  const Bytes tiff(written.begin() + 6, written.end());
  ASSERT_GE(tiff.size(), 310u);
  // The note is written back at offset 300 rather than next to its directory, and a second parse
  // finds it there with the same bytes.
  EXPECT_TRUE(std::equal(note.begin(), note.end(), tiff.begin() + 300));
  ExifData again;
  again.Initialize(tiff);
  EXPECT_EQ(again.MakerNoteOffset(), 300u);
  EXPECT_EQ(again.FindEntry(ExifIfd::Exif, 37500)->data, note);
}

// Feeds malformed blocks to ExifData. Bad headers must throw ArgumentException, while loops and
// bad entries must leave partial data. At the end, a 5000-entry count needs 2 + 60000 bytes from
// offset 8 in a 10-byte block and must throw.
TEST_F(ExifTest, HostileBlocksEndInLibraryExceptionsOrPartialData) {
  ExifData data;
  // Not TIFF.
  for (const Bytes& bad : {Bytes{}, Bytes{'I', 'I'}, Bytes{'X', 'X', 42, 0, 8, 0, 0, 0},
                           Bytes{'I', 'I', 43, 0, 8, 0, 0, 0}}) {
    // In turn: empty, a header cut to two bytes, the unknown mark "XX", and 43 where 42 is
    // required.
    try {
      data.Initialize(bad);
      ADD_FAILURE();
    } catch (const ArgumentException& e) {
      EXPECT_NE(e.Message().find(u"Wrong or corrupted TIFF-header has been specified."),
                std::u16string::npos);
    }
  }
  // The EXIF pointer and the next-IFD offset lead back to IFD0: each directory is read once.
  const Bytes loop =
      BlockBuilder().Count(2).Entry(274, 3, 1, 6).Entry(34665, 4, 1, 8).Next(8).Take();
  // IFD0 holds orientation 6 and an EXIF pointer back to offset 8, and its next-IFD offset is also
  // 8. Both the EXIF and thumbnail tables get IFD0's two entries, and parsing ends instead of
  // following the loop again.
  data.Initialize(loop);
  EXPECT_NE(data.FindEntry(ExifIfd::Primary, 274), nullptr);
  EXPECT_EQ(data.GetTable(ExifIfd::Exif).size(), 2u);
  EXPECT_EQ(data.GetTable(ExifIfd::Thumbnail).size(), 2u);
  // Huge counts and offsets past the end drop the entry only.
  const Bytes huge = BlockBuilder()
                         .Count(3)
                         .Entry(271, 2, 0xFFFFFFFF, 20)
                         .Entry(272, 5, 0x20000000, 20)
                         .Entry(274, 3, 1, 3)
                         .Next(0)
                         .Take();
  // 271 is ASCII with count 0xFFFFFFFF, and 272 has 0x20000000 rationals of 8 bytes each, exactly
  // 2^32 bytes, which wraps to 0 in 32-bit arithmetic. Both are dropped, while the inline
  // orientation (value 3) is kept.
  data.Initialize(huge);
  EXPECT_EQ(data.FindEntry(ExifIfd::Primary, 271), nullptr);
  EXPECT_EQ(data.FindEntry(ExifIfd::Primary, 272), nullptr);
  EXPECT_NE(data.FindEntry(ExifIfd::Primary, 274), nullptr);
  // An entry count running past the end fails IFD0 itself.
  EXPECT_THROW(data.Initialize(BlockBuilder().Count(5000).Take()), Exception);
}

// A picture whose every pixel differs from its neighbours: red runs along x, green along y.
Bytes PatternPixels(std::uint32_t width, std::uint32_t height) {
  // Packed RGB, three bytes per pixel, top row first. Each channel is cast to 8 bits and so wraps
  // modulo 256; pixel (2, 1) is 18, 13, 255 - 10 - 3 = 242. Red steps by 9 without wrapping up to
  // x = 28, which covers every width passed here.
  Bytes pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(x * 9));
      pixels.push_back(static_cast<std::uint8_t>(y * 13));
      pixels.push_back(static_cast<std::uint8_t>(255 - x * 5 - y * 3));
    }
  }
  return pixels;
}

// Cuts three blocks at every seventh length and overwrites 8 random bytes in 300 copies of each.
// Every run must end normally or in a library Exception, which is swallowed.
TEST_F(ExifTest, DamagedCopiesOfRealBlocksNeverCrash) {
  const auto sample = test::TestData("jpeg/exif_gps.jpg");
  if (!sample) SKIP_WITHOUT_TESTDATA("jpeg/exif_gps.jpg");
  Bytes base = test::ExifBlock(pixova_test::ReadFileBytes(*sample));
  // A big-endian exiftool block and a hand-built strip-thumbnail block join the sample file's
  // block, so the byte orders and the uncompressed-thumbnail path are damaged too.
  Bytes mm = test::ExifBlock(MakeJpeg("MM", kTags));
  pixova_test::StripThumbnail thumbnail;
  thumbnail.bigEndian = true;
  thumbnail.width = 12;
  thumbnail.height = 8;
  // 8 rows in strips of 3 give three strips of 3, 3 and 2 rows.
  thumbnail.rowsPerStrip = 3;
  thumbnail.pixels = PatternPixels(12, 8);
  Bytes strips = pixova_test::StripThumbnailExifBlock(thumbnail);
  // A fixed seed makes the damaged positions and values the same on every run, so a failure
  // reproduces.
  std::mt19937 random(7);
  for (const Bytes& block : {base, mm, strips}) {
    ASSERT_FALSE(block.empty());
    // Prefixes of length 0, 7, 14 and so on; length 0 covers the empty block.
    for (std::size_t cut = 0; cut < block.size(); cut += 7) {
      ExifData data;
      try {
        data.Initialize(std::span(block).first(cut));
        // Reached only when a prefix parses; serialising then runs the writer on partial tables.
        data.SerializeForJpeg();
      } catch (const Exception&) {
      }
    }
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = block;
      for (int i = 0; i < 8; ++i)
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      ExifData data;
      try {
        data.Initialize(damaged);
        std::u16string text;
        // Every entry of every directory is also rendered as text, so the value formatters meet
        // damaged types and counts.
        for (std::uint32_t ifd = 0; ifd < kExifIfdCount; ++ifd) {
          for (const auto& [tag, entry] : data.GetTable(static_cast<ExifIfd>(ifd))) {
            data.GetTagString(tag, static_cast<ExifIfd>(ifd), &text);
          }
        }
        data.SerializeForJpeg();
      } catch (const Exception&) {
      }
    }
  }
}

// Reads EXIF from sample JPEGs and checks one rendered tag of each. It then checks the thumbnail
// of exif_typeerror.jpg: 4380 stored bytes and a horizontal resolution of 72 dpi.
TEST_F(ExifTest, SampleFilesParse) {
  const struct {
    const char* file;
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {"jpeg/exif-ifd-offset.jpg", u"ExifSoftware", u"Adobe Photoshop CC 2017 (Macintosh)"},
      {"jpeg/empty_gps_ifd.jpg", u"ExifModel", u"Redmi Note 9S"},
      {"jpeg/exif_typeerror.jpg", u"ExifThumbnailCompression", u"jpeg"},
      {"exif-orientation/Landscape_8.jpg", u"ExifOrientation", u"rotate 270"},
      {"exif-orientation/Portrait_5.jpg", u"ExifOrientation", u"transpose"},
  };
  for (const auto& c : cases) {
    const auto path = test::TestData(c.file);
    if (!path) SKIP_WITHOUT_TESTDATA(c.file);
    ExifDataStorage storage;
    storage.Data().Initialize(test::ExifBlock(pixova_test::ReadFileBytes(*path)));
    EXPECT_EQ(Text(storage, c.name), c.text) << c.file;
  }
  const auto typeerror = test::TestData("jpeg/exif_typeerror.jpg");
  ExifData data;
  data.Initialize(test::ExifBlock(pixova_test::ReadFileBytes(*typeerror)));
  ASSERT_NE(data.GetThumbnail(), nullptr);
  EXPECT_EQ(data.GetThumbnail()->data.size(), 4380u);
  EXPECT_DOUBLE_EQ(data.GetThumbnail()->dpiX, 72.0);
}

// The RGB bytes of a decoded thumbnail, rows packed.
Bytes RgbOf(const BitmapData& bitmap) {
  // The bitmap stores 3 bytes per pixel with blue first, so each pixel is reversed into R, G, B to
  // match PatternPixels: stored 10, 20, 30 becomes 30, 20, 10.
  EXPECT_EQ(bitmap.GetPixelFormat(), Format24bppRgb);
  Bytes rgb;
  for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
    // Each row is fetched through GetScanlineRef and only width pixels are read from it, so any
    // bytes past the last pixel of a row are not collected.
    const std::uint8_t* row = bitmap.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < bitmap.GetWidth(); ++x) {
      rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return rgb;
}

// Builds uncompressed strip thumbnails with StripThumbnailExifBlock and checks that the library
// decodes them to the exact pixels and resolution, then writes them back as JPEG thumbnails. Going
// by the case names, rowsPerStrip 0 gives one strip. 15 rows with 6 per strip make strips of 6, 6
// and 3 rows, and 5 rows with 1 per strip make five strips.
TEST_F(ExifTest, UncompressedThumbnailStripsDecodeToTheirPixels) {
  const struct {
    const char* what;
    bool bigEndian;
    std::uint32_t width, height, rowsPerStrip;
    bool shortStripEntries;
  } cases[] = {
      {"one strip, little-endian", false, 24, 16, 0, false},
      {"one strip, big-endian, SHORT entries", true, 9, 4, 0, true},
      {"three strips, big-endian, SHORT entries", true, 20, 15, 6, true},
      {"a strip per row", false, 7, 5, 1, false},
  };
  const auto base = dir_.Path() / "base.jpg";
  // A plain gray JPEG that carries each block for the exiftool checks.
  ASSERT_TRUE(test::Run("convert -size 40x30 xc:gray " + pixova_test::Quote(base)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pixova_test::StripThumbnail thumbnail;
    thumbnail.bigEndian = c.bigEndian;
    thumbnail.width = c.width;
    thumbnail.height = c.height;
    thumbnail.rowsPerStrip = c.rowsPerStrip;
    thumbnail.shortStripEntries = c.shortStripEntries;
    thumbnail.dpi = 150;
    thumbnail.pixels = PatternPixels(c.width, c.height);
    const Bytes block = pixova_test::StripThumbnailExifBlock(thumbnail);

    // exiftool rebuilds single-strip thumbnails as TIFF files: the fixture holds the picture.
    if (c.rowsPerStrip == 0) {
      // Only exiftool and convert decode the picture here, so this comparison of the fixture's
      // pixels does not depend on the library under test.
      const auto photo = dir_.Path() / "photo.jpg";
      pixova_test::WriteFileBytes(
          photo, pixova_test::WithExifBlock(pixova_test::ReadFileBytes(base), block));
      const auto extracted = dir_.Path() / "extracted.tif";
      const auto ppm = dir_.Path() / "extracted.ppm";
      ASSERT_TRUE(test::Run("exiftool -b -ThumbnailTIFF " + pixova_test::Quote(photo) + " > " +
                            pixova_test::Quote(extracted)));
      ASSERT_TRUE(
          test::Run("convert " + pixova_test::Quote(extracted) + " " + pixova_test::Quote(ppm)));
      EXPECT_EQ(pixova_test::ReadNetpbm(ppm.string()).pixels, thumbnail.pixels);
    }

    ExifDataStorage storage;
    storage.Data().Initialize(block);
    // The block's other tags still read normally alongside the thumbnail.
    EXPECT_EQ(Text(storage, u"ExifMake"), u"StripCam");
    EXPECT_EQ(Text(storage, u"ExifThumbnailCompression"), u"none");
    DataItem value;
    ASSERT_TRUE(storage.GetEntry(ExifDataStorage::kThumbnailKey, value));
    const auto decoded = value.Get<std::shared_ptr<BitmapData>>();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetWidth(), c.width);
    EXPECT_EQ(decoded->GetHeight(), c.height);
    // Exact RGB equality, since an uncompressed thumbnail must decode without loss.
    EXPECT_EQ(RgbOf(*decoded), thumbnail.pixels);
    // The fixture's 150 dpi carries through to the decoded bitmap.
    EXPECT_DOUBLE_EQ(decoded->GetHorizontalResolution(), 150.0);

    // Written back, the thumbnail becomes JPEG data of the same picture.
    const Bytes written =
        test::WithMarker(pixova_test::ReadFileBytes(base), 0xE1, storage.Data().SerializeForJpeg());
    // Once written back, IFD1 says JPEG (6) and keeps the 150 dpi.
    const auto values = ExiftoolValues(written);
    EXPECT_EQ(values.at("IFD1:Compression"), "6");
    EXPECT_EQ(values.at("IFD1:XResolution"), "150");
    ExifData again;
    again.Initialize(test::ExifBlock(written));
    ASSERT_NE(again.GetThumbnail(), nullptr);
    // Only dimensions are compared after the rewrite, because JPEG encoding is lossy.
    EXPECT_FALSE(again.GetThumbnail()->uncompressed);
    const auto reread = again.DecodeThumbnail();
    EXPECT_EQ(reread->GetWidth(), c.width);
    EXPECT_EQ(reread->GetHeight(), c.height);
  }
}

// Spoils one property of an otherwise valid strip thumbnail per case. Initialize must not throw,
// the thumbnail must be dropped, and the other tags, including the thumbnail width, must still
// read. The recorded field decides whether an exception may be recorded and what its message
// contains.
TEST_F(ExifTest, BadUncompressedThumbnailsAreLeftOutAndTheRestIsRead) {
  const struct {
    const char* what;
    void (*spoil)(pixova_test::StripThumbnail&);
    const char16_t* recorded;  // part of the recorded exception's message, or null
  } cases[] = {
      {"no byte counts", [](auto& t) { t.omitByteCounts = true; },
       u"Error occured while decoding thumbnail (0x0)."},
      {"zero byte counts", [](auto& t) { t.zeroByteCounts = true; },
       u"Error occured while decoding thumbnail (0x3)."},
      {"fewer counts than strips", [](auto& t) { t.dropLastByteCount = true; },
       u"Error occured while decoding thumbnail (0x2)."},
      {"strips beyond the block", [](auto& t) { t.offsetShift = 100000; },
       u"Error occured while decoding thumbnail (0x1)."},
      {"strips too short for the picture", [](auto& t) { t.halveByteCounts = true; }, u""},
      {"wider than 400", [](auto& t) { t.width = 401; }, nullptr},
      {"16-bit samples", [](auto& t) { t.bitsPerSample = 16; }, nullptr},
      {"gray",
       [](auto& t) {
         t.samples = 1;
         t.photometric = 1;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pixova_test::StripThumbnail thumbnail;
    thumbnail.width = 12;
    thumbnail.height = 8;
    thumbnail.rowsPerStrip = 3;
    // The spoiler runs before the pixel buffer is sized, so the size uses the spoiled width,
    // samples and bits per sample; for the gray case that is 12 x 8 x 1 x 8 / 8 = 96 bytes.
    c.spoil(thumbnail);
    thumbnail.pixels.assign(std::size_t{thumbnail.width} * thumbnail.height * thumbnail.samples *
                                thumbnail.bitsPerSample / 8,
                            0x80);
    // Cleared first, so any exception checked below can only come from this case's Initialize.
    ExceptionManager::ClearException(CurrentThreadId());
    ExifDataStorage storage;
    ASSERT_NO_THROW(storage.Data().Initialize(pixova_test::StripThumbnailExifBlock(thumbnail)));
    EXPECT_EQ(storage.Data().GetThumbnail(), nullptr);
    EXPECT_FALSE(storage.HasEntry(ExifDataStorage::kThumbnailKey));
    EXPECT_EQ(Text(storage, u"ExifMake"), u"StripCam");
    // The width tag is read as written, 401 in the wide case, even though the thumbnail itself is
    // refused.
    EXPECT_EQ(Text(storage, u"ExifThumbnailWidth"),
              com::Utf8ToUtf16(std::to_string(thumbnail.width)));
    const auto recorded = ExceptionManager::RecordedException(CurrentThreadId());
    // Null means nothing may be recorded. The empty string of the short-strips case matches any
    // message, so there only the presence of a recorded exception is checked.
    if (c.recorded == nullptr) {
      EXPECT_FALSE(recorded.has_value());
    } else {
      ASSERT_TRUE(recorded.has_value());
      EXPECT_NE(recorded->Message().find(c.recorded), std::u16string::npos);
    }
  }
}

}  // namespace
}  // namespace Pixova
