/*
 * Tests metadata reading in two ways. Parameterized cases build a rose image in several TIFF, PSD
 * and JPEG layouts with ImageMagick's convert and tag it with exiftool. They then check that the
 * library's EXIF and IPTC items, the pixova command-line program, and a thumbnail with copied EXIF
 * all show the values exiftool wrote or reads back. A second fixture builds small little-endian
 * TIFFs in memory whose directory entries point past the end or share one large value. It checks
 * that sound tags survive, broken ones are dropped, pixels still decode, and only a bounded number
 * of large tags are kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Quote;
using pixova_test::RunCommand;
using Bytes = std::vector<std::uint8_t>;

// exiftool writes the same EXIF and IPTC values into files of every format that keeps them
// in its own structure; OUT stands for the file.
struct TaggedCase {
  const char* name;
  const char* extension;
  const char* command;
};

// Each name becomes the test's suffix through the naming lambda of INSTANTIATE_TEST_SUITE_P, so
// names must be unique and valid identifiers.
const TaggedCase kTaggedCases[] = {
    {"TiffIntel", "tif", "convert rose: -endian LSB OUT"},
    {"TiffMotorola", "tif", "convert rose: -endian MSB OUT"},
    {"TiffLzwTwoPages", "tif", "convert rose: rose: -compress lzw OUT"},
    {"TiffTiled", "tif", "convert rose: -define tiff:tile-geometry=32x32 OUT"},
    {"Psd", "psd", "convert rose: OUT"},
    {"Jpeg", "jpg", "convert rose: OUT"},
};

// Ends in a space so that SetUp can append the quoted file path directly.
constexpr const char* kTagging =
    "exiftool -q -overwrite_original -Make=Acme '-Model=Cam 1' -Artist=Ann "
    "'-DateTimeOriginal=2020:01:02 03:04:05' -ExposureTime=1/125 -FNumber=2.8 -ISO=200 "
    "-GPSLatitude=48.5 -GPSLatitudeRef=N -IPTC:Keywords=alpha -IPTC:Keywords=beta "
    "-IPTC:City=Paris ";

// The IPTC key of record 2, data set `number`.
constexpr std::uint16_t Application(std::uint8_t number) {
  // Record 2 goes in the high byte and the data set in the low byte: Application(25) is 0x0219 and
  // Application(90) is 0x025A.
  return static_cast<std::uint16_t>(2 << 8 | number);
}

// Copies the bytes unchanged, with no character-set decoding, so IPTC values compare as raw text.
std::string Text(const std::vector<std::uint8_t>& value) {
  return std::string(value.begin(), value.end());
}

class TaggedFileTest : public ::testing::TestWithParam<TaggedCase> {
 protected:
  // Assertions in SetUp stop the test, so no test body runs on a file that either tool failed to
  // create or tag.
  void SetUp() override {
    const TaggedCase& c = GetParam();
    file_ = dir_.File(std::string("tagged.") + c.extension);
    std::string command = c.command;
    // Replaces only the first OUT; each command in kTaggedCases has exactly one.
    command.replace(command.find("OUT"), 3, Quote(file_));
    ASSERT_EQ(pixova_test::Run(command), 0) << command;
    ASSERT_EQ(pixova_test::Run(kTagging + Quote(file_)), 0);
  }

  // What exiftool itself reads back, one value per tag.
  std::vector<std::string> ExifTool(const std::vector<std::string>& tags) const {
    // -s3 prints bare values, one per line, and -f prints a placeholder for missing tags, so the
    // line count matches the tag count, as the test checks.
    std::string command = "exiftool -s3 -f";
    for (const std::string& tag : tags) command += " -" + tag;
    std::istringstream lines(RunCommand(command + " " + Quote(file_)));
    std::vector<std::string> values;
    for (std::string line; std::getline(lines, line);) values.push_back(line);
    return values;
  }

  LibraryScope library_;
  testsupport::TempFolder dir_;
  std::string file_;
};

TEST_P(TaggedFileTest, ExifItemHoldsTheValuesExifToolWrote) {
  const std::unique_ptr<MetaData> metaData = MetaData::CreateRead(file_.c_str());
  MetaDataItem item(ItemExif, -1);
  ASSERT_TRUE(metaData->GetItem(item));
  ASSERT_FALSE(item.IsEmpty());
  const auto exif = item.Get<ExifDataStorage>();
  const struct {
    const char16_t* key;
    const char* exifTool;
  } fields[] = {{u"ExifMake", "Make"},
                {u"ExifModel", "Model"},
                {u"ExifArtist", "Artist"},
                {u"ExifDateTimeOriginal", "DateTimeOriginal"},
                {u"ExifISOSpeedRatings", "ISO"}};
  std::vector<std::string> tags;
  for (const auto& field : fields) tags.push_back(field.exifTool);
  // The expected values come from exiftool rather than literals, so the comparison uses exiftool's
  // own formatting of dates and numbers.
  const std::vector<std::string> expected = ExifTool(tags);
  ASSERT_EQ(expected.size(), tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::string name = com::Utf16ToUtf8(fields[i].key);
    std::uint32_t key = 0;
    // StringToKey maps the library's tag name to its numeric key; a false return means the name is
    // unknown, and the assertion stops the test.
    ASSERT_TRUE(ExifDataStorage::StringToKey(fields[i].key, key)) << name;
    std::u16string text;
    EXPECT_TRUE(exif.GetEntryAsString(key, text)) << name;
    EXPECT_EQ(com::Utf16ToUtf8(text), expected[i]) << name;
  }
  std::uint32_t latitude = 0;
  ASSERT_TRUE(ExifDataStorage::StringToKey(u"ExifGpsLatitudeRef", latitude));
  std::u16string reference;
  EXPECT_TRUE(exif.GetEntryAsString(latitude, reference));
  EXPECT_EQ(reference, u"N");
}

TEST_P(TaggedFileTest, IptcItemsHoldTheDataSetsExifToolWrote) {
  const std::unique_ptr<MetaData> metaData = MetaData::CreateRead(file_.c_str());
  MetaDataItem item(ItemIptc, -1);
  ASSERT_TRUE(metaData->GetItem(item));
  ASSERT_FALSE(item.IsEmpty());
  const auto iptc = item.Get<IptcDataStorage>();
  // The two keywords are expected in the order they were given in kTagging.
  const auto keywords = iptc.GetEntries(Application(25));
  ASSERT_EQ(keywords.size(), 2u);
  EXPECT_EQ(Text(keywords[0]), "alpha");
  EXPECT_EQ(Text(keywords[1]), "beta");
  const auto city = iptc.GetEntries(Application(90));
  ASSERT_EQ(city.size(), 1u);
  EXPECT_EQ(Text(city[0]), "Paris");

  // The raw block is the same data sets.
  MetaDataItem raw(ItemRawIptc, -1);
  ASSERT_TRUE(metaData->GetItem(raw));
  IptcDataStorage again;
  // Reparsing the raw block must yield the same keyword list as the parsed item.
  again.Initialize(raw.Get<Bytes>());
  EXPECT_EQ(again.GetEntries(Application(25)), keywords);
}

TEST_P(TaggedFileTest, PixovaCommandsShowTheValues) {
  int status = 0;
  // 2>&1 folds error output into the captured text, so any warning breaks the exact comparison
  // below.
  const std::string fields = RunCommand(pixova_test::PixovaProgram() + " exif " + Quote(file_) +
                                            " ExifMake ExifModel ExifArtist 2>&1",
                                        &status);
  EXPECT_EQ(status, 0) << fields;
  // One name=value line for each requested tag, in the order requested.
  EXPECT_EQ(fields, "ExifMake=Acme\nExifModel=Cam 1\nExifArtist=Ann\n");
  const std::string info =
      RunCommand(pixova_test::PixovaProgram() + " info " + Quote(file_) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("exif: yes\n"), std::string::npos) << info;
  EXPECT_NE(info.find("iptc: yes\n"), std::string::npos) << info;
}

TEST_P(TaggedFileTest, ThumbnailCarriesTheCopiedExif) {
  const std::string thumbnail = dir_.File("thumbnail.jpg");
  int status = 0;
  // The rose is wider than it is tall, so its width fills the 40-pixel box, which the width check
  // relies on.
  const std::string errors =
      RunCommand(pixova_test::PixovaProgram() + " thumbnail " + Quote(file_) + " " +
                     Quote(thumbnail) + " --box 40x40 --copy-exif 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << errors;
  std::istringstream values(
      RunCommand("exiftool -s3 -f -Make -Artist -ImageWidth " + Quote(thumbnail)));
  std::string make, artist, width;
  std::getline(values, make);
  std::getline(values, artist);
  std::getline(values, width);
  EXPECT_EQ(make, "Acme");
  EXPECT_EQ(artist, "Ann");
  EXPECT_EQ(width, "40");
}

INSTANTIATE_TEST_SUITE_P(ExifTool, TaggedFileTest, ::testing::ValuesIn(kTaggedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A little-endian TIFF of one 2 x 1 gray strip; `entries` are added to its directory as
// (tag, type, count, value or offset), and `tail` is appended after the pixels.
Bytes MakeTiff(std::vector<std::array<std::uint32_t, 4>> entries, const Bytes& tail = {}) {
  // Writes the low byte first, as the II (little-endian) header demands.
  auto put16 = [](Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  // Adds the baseline tags for a 2 x 1, 8-bit gray image: one strip at offset 8 of 2 bytes, one
  // row per strip. Each count-1 SHORT value goes through put32, which puts its two bytes first in
  // the value field, where TIFF keeps inline shorts.
  entries.insert(entries.end(), {{256, 3, 1, 2},
                                 {257, 3, 1, 1},
                                 {258, 3, 1, 8},
                                 {262, 3, 1, 1},
                                 {273, 4, 1, 8},
                                 {277, 3, 1, 1},
                                 {278, 3, 1, 1},
                                 {279, 4, 1, 2}});
  // TIFF requires ascending tag order; arrays compare element by element, so the tag decides.
  std::sort(entries.begin(), entries.end());
  Bytes b = {'I', 'I', 42, 0};
  // The layout is an 8-byte header, 2 pixel bytes at offset 8, the tail at offset 10, then the
  // directory; with an 8-byte tail the directory starts at 18.
  const auto ifd = static_cast<std::uint32_t>(8 + 2 + tail.size());
  put32(b, ifd);
  b.insert(b.end(), {0x40, 0xC0});
  b.insert(b.end(), tail.begin(), tail.end());
  put16(b, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [tag, type, count, value] : entries) {
    put16(b, tag);
    put16(b, type);
    put32(b, count);
    put32(b, value);
  }
  // A next-directory offset of zero ends the chain after this one directory.
  put32(b, 0);
  return b;
}

class HostileTiffMetadataTest : public ::testing::Test {
 protected:
  // Keeps the stream in the fixture, so it is held for the whole test while the returned MetaData
  // reads from it.
  std::unique_ptr<MetaData> Open(const Bytes& bytes) {
    stream_ = com::MakeObject<com::MemoryStream>(bytes);
    return MetaData::CreateRead(stream_.Get());
  }
  static ExifDataStorage Exif(MetaData& metaData) {
    MetaDataItem item(ItemExif, -1);
    EXPECT_TRUE(metaData.GetItem(item));
    // Returns an empty storage instead of asserting, so a missing item shows up as failed lookups
    // in the calling test.
    return item.IsEmpty() ? ExifDataStorage() : item.Get<ExifDataStorage>();
  }

  LibraryScope library_;
  com::ComPtr<com::MemoryStream> stream_;
};

TEST_F(HostileTiffMetadataTest, TagsPointingPastTheEndCostThoseTagsOnly) {
  // Make (271) past the end, IPTC (33723) past the end, Model (272) sound.
  const Bytes tail = {'M', 'o', 'd', 'e', 'l', ' ', 'X', 0};
  const std::unique_ptr<MetaData> metaData =
      Open(MakeTiff({{271, 2, 40, 0x7FFFFFF0}, {272, 2, 8, 10}, {33723, 4, 16, 0xFFFFFF00}}, tail));
  const ExifDataStorage exif = Exif(*metaData);
  std::u16string model;
  EXPECT_TRUE(exif.GetEntryAsString(272, model));
  EXPECT_EQ(model, u"Model X");
  EXPECT_FALSE(exif.HasEntry(271));
  MetaDataItem iptc(ItemIptc, -1);
  ASSERT_TRUE(metaData->GetItem(iptc));
  EXPECT_TRUE(iptc.IsEmpty());
  MetaDataItem frame(ItemFrame);
  ASSERT_TRUE(metaData->GetItem(frame));
  // The second pixel of row 0 is the 0xC0 written at offset 9, showing that the strip still
  // decodes despite the broken entries.
  EXPECT_EQ(frame.Get<std::shared_ptr<BitmapData>>()->GetScanlineRef(0)[1], 0xC0);
}

TEST_F(HostileTiffMetadataTest, ManyTagsAtTheSameLargeValueAreReadOnlyUpToTheLimit) {
  // Forty private tags each claim the same 1 MiB; copying them all would take 40 MiB.
  constexpr std::uint32_t kBlob = 1u << 20;
  const Bytes tail(kBlob, 0x55);
  // A 4-byte ASCII value fits in the entry's value field, so Model is stored inline rather than at
  // an offset.
  std::vector<std::array<std::uint32_t, 4>> entries = {{272, 2, 4, 0x00585858}};
  // Every one of the 40 UNDEFINED entries points at offset 10, the start of the same 1 MiB tail.
  for (std::uint32_t i = 0; i < 40; ++i) entries.push_back({65000 + i, 7, kBlob, 10});
  const std::unique_ptr<MetaData> metaData = Open(MakeTiff(entries, tail));
  const ExifDataStorage exif = Exif(*metaData);
  EXPECT_TRUE(exif.HasEntry(272));
  std::size_t large = 0;
  // Counts the private tags kept in the primary directory; the test needs at least one but no more
  // than 16.
  for (const auto& [tag, entry] : exif.Data().GetTable(ExifIfd::Primary)) {
    if (tag >= 65000) ++large;
  }
  EXPECT_GT(large, 0u);
  EXPECT_LE(large, 16u);
}

}  // namespace
}  // namespace Pixova
