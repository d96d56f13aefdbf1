#include <gtest/gtest.h>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/metadata/CodecRegistry.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/FileStream.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::WriteFileBytes;
using testsupport::TempFolder;

class RecognizeMediaFormatTest : public ::testing::Test {
 protected:
  FileFormat Recognize(std::vector<std::uint8_t> bytes) {
    auto stream = com::MakeObject<com::MemoryStream>(std::move(bytes));
    const FileFormat format = RecognizeMediaFormat(stream.Get());
    std::uint64_t position = 99;
    stream->Seek(0, com::SeekOrigin::Current, &position);
    EXPECT_EQ(position, 0u);
    return format;
  }
  FileFormat RecognizeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, bytes);
    auto stream = FileStream::Create(path.c_str(), FileStream::kReadFlags);
    return RecognizeMediaFormat(stream.Get());
  }

  LibraryScope library_;
  TempFolder dir_;
};

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> head) {
  head.resize(64, 0x11);
  return head;
}

TEST_F(RecognizeMediaFormatTest, EachSignature) {
  struct Case {
    std::vector<std::uint8_t> head;
    FileFormat format;
  };
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF, 0xE0}, FileFormatJpeg},
      {{'B', 'M'}, FileFormatBmp},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A}, FileFormatPng},
      {{'I', 'I', 42, 0}, FileFormatTiff},
      {{'M', 'M', 0, 42}, FileFormatTiff},
      {{0x0A, 0x05, 0x01}, FileFormatPcx},
      {{'G', 'I', 'F', '8', '9', 'a'}, FileFormatGif},
      {{'8', 'B', 'P', 'S'}, FileFormatPsd},
      {{0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, FileFormatJpeg2000},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, FileFormatAvi},
      {{'h', 'e', 'l', 'l', 'o'}, FileFormatUnknown},
      {{0xFF, 0xD8, 0x00}, FileFormatUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FileFormatName(c.format));
    EXPECT_EQ(Recognize(Padded(c.head)), c.format);
  }
  EXPECT_EQ(Recognize({}), FileFormatUnknown);
  EXPECT_EQ(Recognize({0xFF, 0xD8}), FileFormatUnknown);  // short reads fail the test
  EXPECT_THROW(RecognizeMediaFormat(nullptr), ArgumentNullPointerException);
}

TEST_F(RecognizeMediaFormatTest, WbmpIsRecognisedByItsExactSize) {
  // 10 x 2 pixels: 2 header bytes, width, height, then 2 rows of 2 bytes.
  std::vector<std::uint8_t> wbmp = {0, 0, 10, 2, 0xFF, 0xC0, 0x00, 0x40};
  EXPECT_EQ(Recognize(wbmp), FileFormatWbmp);
  wbmp.push_back(0);
  EXPECT_EQ(Recognize(wbmp), FileFormatUnknown);
  // Multi-byte width: 200 = 0x81 0x48.
  std::vector<std::uint8_t> wide = {0, 0, 0x81, 0x48, 1};
  wide.resize(5 + 25, 0);
  EXPECT_EQ(Recognize(wide), FileFormatWbmp);
}

TEST_F(RecognizeMediaFormatTest, Os2BitmapTypesNeedAnInfoHeader) {
  // A 14-byte file header of `type` and an info header size.
  const auto header = [](char a, char b, std::uint8_t infoSize) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
    bytes.resize(14, 0);
    bytes.insert(bytes.end(), {infoSize, 0, 0, 0});
    return bytes;
  };
  const auto array = [](std::vector<std::uint8_t> inner) {
    std::vector<std::uint8_t> bytes = {'B', 'A'};
    bytes.resize(14, 0);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> head;
    FileFormat format;
  };
  const Case cases[] = {
      {"CI", header('C', 'I', 12), FileFormatBmp},
      {"CP", header('C', 'P', 40), FileFormatBmp},
      {"IC", header('I', 'C', 64), FileFormatBmp},
      {"BA of BM", array(header('B', 'M', 40)), FileFormatBmp},
      {"BA of CI", array(header('C', 'I', 12)), FileFormatBmp},
      {"IC with an odd header size", header('I', 'C', 41), FileFormatUnknown},
      {"CI as text", {'C', 'I', 'T', 'Y', ' ', 'o', 'f'}, FileFormatUnknown},
      {"BA of nothing", array({'x', 'y'}), FileFormatUnknown},
      {"BA of an odd header", array(header('B', 'M', 7)), FileFormatUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Recognize(Padded(c.head)), c.format) << c.name;
  }
}

TEST_F(RecognizeMediaFormatTest, TruncatedWbmpIsNotWbmp) {
  // 20 x 3 pixels: three rows of 3 bytes.
  std::vector<std::uint8_t> wbmp = {0, 0, 20, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(Recognize(wbmp), FileFormatWbmp);
  for (std::size_t size : {12u, 5u, 3u}) {
    wbmp.resize(size);
    EXPECT_EQ(Recognize(wbmp), FileFormatUnknown) << size;
  }
}

TEST_F(RecognizeMediaFormatTest, TheNameIsAHintNotTheAnswer) {
  const std::vector<std::uint8_t> jpeg = Padded({0xFF, 0xD8, 0xFF, 0xE0});
  EXPECT_EQ(RecognizeFile("photo.png", jpeg), FileFormatJpeg);
  EXPECT_EQ(RecognizeFile("picture.pcx", Padded({0x0A, 0x05, 0x01})), FileFormatPcx);
  EXPECT_EQ(RecognizeFile("noextension", Padded({'G', 'I', 'F'})), FileFormatGif);
  EXPECT_EQ(RecognizeFile("upper.JPG", jpeg), FileFormatJpeg);
}

TEST_F(RecognizeMediaFormatTest, TheTableOrderDecidesBetweenTestsThatBothAccept) {
  // A PCX header (0x0A, version, RLE) that is also a WBMP of 1 x 3 pixels: two header bytes
  // that are not both 0, positive dimensions, and one byte for each of the three rows.
  const std::vector<std::uint8_t> both = {0x0A, 0x05, 0x01, 0x03, 0x80, 0x00, 0x80};
  EXPECT_EQ(Recognize(both), FileFormatPcx);  // PCX comes before WBMP in the table
  // The format the name suggests is asked first.
  EXPECT_EQ(RecognizeFile("both.wbmp", both), FileFormatWbmp);
  EXPECT_EQ(RecognizeFile("both.pcx", both), FileFormatPcx);
  EXPECT_EQ(RecognizeFile("both.gif", both), FileFormatPcx);
}

TEST(CodecTable, NamesAndExtensionsComeFromEachEntry) {
  struct Case {
    std::u16string_view fileName;
    FileFormat format;
    std::string_view name;
  };
  const Case cases[] = {
      {u"a.jpg", FileFormatJpeg, "JPEG"},         {u"a.jpeg", FileFormatJpeg, "JPEG"},
      {u"a.b.jpe", FileFormatJpeg, "JPEG"},       {u"a.dib", FileFormatBmp, "BMP"},
      {u"a.tif", FileFormatTiff, "TIFF"},         {u"a.tiff", FileFormatTiff, "TIFF"},
      {u"a.wbmp", FileFormatWbmp, "WBMP"},        {u"a.psd", FileFormatPsd, "PSD"},
      {u"a.jp2", FileFormatJpeg2000, "JPEG2000"}, {u"a.avi", FileFormatAvi, "AVI"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileFormatFromExtension(c.fileName), c.format) << c.name;
    EXPECT_EQ(FileFormatName(c.format), c.name);
  }
  // Whole extensions only, as given (the file name's case is the caller's business).
  for (std::u16string_view name : {u"a.jp", u"a.pngx", u"a.JPG", u"jpg", u"a.", u"a.jpg.txt"}) {
    EXPECT_EQ(FileFormatFromExtension(name), FileFormatUnknown);
  }
  EXPECT_EQ(FileFormatName(FileFormatUnknown), "Unknown");
  EXPECT_EQ(FileFormatName(static_cast<FileFormat>(9)), "Unknown");
  // Only the formats with a codec folder make MetaData objects.
  EXPECT_NE(CreateMetaDataForFormat(FileFormatWbmp), nullptr);
  EXPECT_EQ(CreateMetaDataForFormat(FileFormatJpeg2000), nullptr);
  EXPECT_EQ(CreateMetaDataForFormat(FileFormatUnknown), nullptr);
}

}  // namespace
}  // namespace Pixova
