/*
 * Tests PrepareItem, which fills a PreparedItem from an ItemHolder: form fields in a fixed order,
 * a source stream, and a thumbnail stream for each configured thumbnail slot. PrepareSettings
 * chooses what is produced. ProgressHost carries the abort flag and the progress range that the
 * stages report into. The last two tests cover MimeTypeOfFileFormat and FormatFileTime on their
 * own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/metadata/FileFormat.h"
#include "platform/com/Unicode.h"
#include "upload/ItemPreparer.h"

namespace upload {
namespace {

namespace fs = std::filesystem;

class ItemPreparerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps runs in separate processes out of each other's files.
    dir_ = fs::temp_directory_path() / ("sendora-item-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::vector<std::string> Names(const PreparedItem& prepared) {
    std::vector<std::string> names;
    for (const auto& [name, value] : prepared.fields) names.push_back(com::Utf16ToUtf8(name));
    return names;
  }

  // Returns the first field with this name. A missing name adds a non-fatal failure and returns an
  // empty string.
  static std::string Value(const PreparedItem& prepared, std::u16string_view name) {
    for (const auto& [n, value] : prepared.fields) {
      if (n == name) return com::Utf16ToUtf8(value);
    }
    ADD_FAILURE() << "no field " << com::Utf16ToUtf8(name);
    return {};
  }

  // Held for the fixture's whole lifetime, alongside the directory and the progress host.
  Pixova::LibraryScope library_;
  fs::path dir_;
  Pixova::ProgressHost host_;
};

TEST_F(ItemPreparerTest, FieldsComeInTheirFixedOrder) {
  ItemHolder item(Write("photo.jpg", std::string(1234, 'x')));
  item.SetDescription(u"Sunset, \u00e9t\u00e9");
  item.SetAngle(90);
  PreparedItem prepared;
  PrepareSettings settings;
  // Only thumbnail slot 0 is set, so only fields named Thumbnail1 are produced.
  settings.thumbnails[0] = {thumbnails::FitModeFit, 96, 96, 80, false};
  PrepareItem(item, prepared, host_, settings);

  const std::vector<std::string> expected{
      "Description",
      "Width",
      "Height",
      "Angle",
      "HorizontalResolution",
      "VerticalResolution",
      "SourceFileSize",
      "SourceFileCreatedDateTime",
      "SourceFileLastModifiedDateTime",
      "SourceFileCreatedDateTimeLocal",
      "SourceFileLastModifiedDateTimeLocal",
      "FileName",
      "Thumbnail1FileSize",
      "Thumbnail1Width",
      "Thumbnail1Height",
  };
  // Names(prepared) keeps the order of prepared.fields, so this checks the order as well as the
  // names.
  EXPECT_EQ(Names(prepared), expected);
  // Not an image: its thumbnail is its icon picture.
  EXPECT_EQ(Value(prepared, u"Thumbnail1Width"), "32");
  EXPECT_EQ(Value(prepared, u"Thumbnail1Height"), "32");
  ASSERT_TRUE(prepared.thumbnails[0]);
  com::StreamStat stat;
  ASSERT_EQ(prepared.thumbnails[0]->Stat(&stat, com::STATFLAG_NONAME), com::S_OK);
  // The reported size has to match the thumbnail stream's actual size.
  EXPECT_EQ(Value(prepared, u"Thumbnail1FileSize"), std::to_string(stat.size));
  EXPECT_EQ(Value(prepared, u"Description"), "Sunset, \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(Value(prepared, u"Angle"), "90");
  // This file is not an image, so its width is reported as 0.
  EXPECT_EQ(Value(prepared, u"Width"), "0");
  EXPECT_EQ(Value(prepared, u"SourceFileSize"), "1234");
  EXPECT_EQ(Value(prepared, u"FileName"), (dir_ / "photo.jpg").string());
  EXPECT_EQ(com::Utf16ToUtf8(item.Record().GetUploadFileName()), "photo.jpg");
  const std::regex date(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(Value(prepared, u"SourceFileLastModifiedDateTime"), date));
  EXPECT_TRUE(std::regex_match(Value(prepared, u"SourceFileLastModifiedDateTimeLocal"), date));
  ASSERT_TRUE(prepared.source);
  char first = 0;
  std::size_t read = 0;
  ASSERT_EQ(prepared.source->Read(&first, 1, &read), com::S_OK);
  EXPECT_EQ(first, 'x');
}

TEST_F(ItemPreparerTest, TheSizeOfAFileAboveFourGigabytesIsSentWhole) {
  const fs::path path = dir_ / "huge.bin";
  { std::ofstream(path, std::ios::binary); }
  // 5 GiB + 7 is above 32 bits, so SourceFileSize must be written in full: 5368709127.
  fs::resize_file(path, (5ULL << 30) + 7);  // sparse: takes no disk space
  ItemHolder item(path);
  EXPECT_EQ(item.Record().GetFileSize(), (5ULL << 30) + 7);
  PreparedItem prepared;
  PrepareItem(item, prepared, host_, PrepareSettings{});
  EXPECT_EQ(Value(prepared, u"SourceFileSize"), "5368709127");
}

TEST_F(ItemPreparerTest, NothingToSendGivesNoFieldsAndNoStreams) {
  ItemHolder item(Write("a.txt", "abc"));
  PreparedItem prepared;
  PrepareSettings settings;
  // With the source turned off and no thumbnail configured, nothing is produced: no fields and no
  // stream.
  settings.uploadSourceFile = false;
  PrepareItem(item, prepared, host_, settings);
  EXPECT_TRUE(prepared.fields.empty());
  EXPECT_FALSE(prepared.source);
}

TEST_F(ItemPreparerTest, WithoutTheSourceFileOnlyTheFieldsAreSent) {
  ItemHolder item(Write("a.txt", "abc"));
  PreparedItem prepared;
  PrepareSettings settings;
  settings.uploadSourceFile = false;
  // Only slot 1 is given a fit mode, so its fields are named Thumbnail2 and slot 0 stays empty.
  settings.thumbnails[1].fitMode = thumbnails::FitModeWidth;
  PrepareItem(item, prepared, host_, settings);
  EXPECT_EQ(prepared.fields.size(), 15u);
  EXPECT_FALSE(prepared.source);
  EXPECT_FALSE(prepared.thumbnails[0]);
  EXPECT_TRUE(prepared.thumbnails[1]);
  // 15 fields in all, with the thumbnail fields coming from slot 1.
  EXPECT_EQ(Value(prepared, u"Thumbnail2Width"), "1");  // a box of 0 x 0
}

TEST_F(ItemPreparerTest, AnAbortStopsThePreparation) {
  ItemHolder item(Write("a.txt", "abc"));
  // The abort is set before preparation starts.
  host_.SetAbort(true);
  PreparedItem prepared;
  EXPECT_THROW(PrepareItem(item, prepared, host_, PrepareSettings{}), Pixova::AbortedException);
}

TEST_F(ItemPreparerTest, AFileThatCannotBeOpenedFailsThePreparation) {
  ItemHolder item(dir_ / "gone.jpg");
  // A file that does not exist gives size 0 and no file facts.
  EXPECT_EQ(item.Record().GetFileSize(), 0u);
  EXPECT_FALSE(item.Record().HasFileFacts());
  PreparedItem prepared;
  EXPECT_THROW(PrepareItem(item, prepared, host_, PrepareSettings{}), Pixova::UnexpectedException);
}

TEST_F(ItemPreparerTest, TheSourceStageReportsIntoItsShareOfTheRange) {
  ItemHolder item(Write("a.txt", "abc"));
  host_.SetProgressUserMode(true);
  host_.SetUserProgressMaxValue(3000);
  host_.SetUserProgressMinValue(1000);
  PrepareSettings settings;
  // Two stages share the 1000..3000 range: the source gets 1000..2000 and the thumbnail gets
  // 2000..3000.
  settings.thumbnails[0] = {thumbnails::FitModeFit, 96, 96, 80,
                            false};  // source 1000..2000, thumbnail 2000..3000
  PreparedItem prepared;
  PrepareItem(item, prepared, host_, settings);
  // The thumbnail's own last stage, its encoding, is the second half of its share.
  EXPECT_EQ(host_.GetUserProgressMinValue(), 2500);
  // 2500..3000 is the second half of the thumbnail's share.
  EXPECT_EQ(host_.GetUserProgressMaxValue(), 3000);
}

TEST(MimeTypeOfFileFormat, NamesEachFormatAndFallsBackToOctetStream) {
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(1)), "image/jpeg");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(2)), "image/bitmap");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(8)), "application/psd");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(Pixova::FileFormatWebp)), "image/webp");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(Pixova::FileFormatHeic)), "image/heic");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(Pixova::FileFormatHeif)), "image/heif");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(Pixova::FileFormatAvif)), "image/avif");
  // Both 0 and an unknown number fall back to octet-stream.
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(0)), "application/octet-stream");
  EXPECT_EQ(com::Utf16ToUtf8(MimeTypeOfFileFormat(42)), "application/octet-stream");
}

TEST(FormatFileTime, WritesTheExifDateForm) {
  EXPECT_EQ(com::Utf16ToUtf8(FormatFileTime(FileTime{1700000000, 0}, false)),
            "2023:11:14 22:13:20");
  // A missing time gives an empty string.
  EXPECT_EQ(com::Utf16ToUtf8(FormatFileTime(std::nullopt, false)), "");
}

}  // namespace
}  // namespace upload
