/*
 * Checks RecognizeMediaFormat, which names a file format from a stream's first bytes, on
 * hand-built headers. These include fixed signatures, WBMP by exact size, OS/2 bitmap types, RIFF
 * forms and ISO base media brands. Memory streams test the content alone, and the stream must end
 * back at position 0. File streams add the file name, which the tests show is tried first but
 * never overrides the content. The codec table's extensions and names, and which formats create
 * MetaData objects, are checked last.
 */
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
    // The position is preset to 99 so a Seek that reported nothing would fail the check. Seeking 0
    // from Current reads where the recognizer left the stream, which must be the start.
    std::uint64_t position = 99;
    stream->Seek(0, com::SeekOrigin::Current, &position);
    EXPECT_EQ(position, 0u);
    return format;
  }
  FileFormat RecognizeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, bytes);
    // Opening by path gives the recognizer the file name as a hint, which the memory stream lacks.
    auto stream = FileStream::Create(path.c_str(), FileStream::kReadFlags);
    return RecognizeMediaFormat(stream.Get());
  }

  LibraryScope library_;
  TempFolder dir_;
};

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> head) {
  // Pads to 64 bytes with 0x11, so checks past the signature read filler instead of reaching the
  // end of the stream.
  head.resize(64, 0x11);
  return head;
}

TEST_F(RecognizeMediaFormatTest, EachSignature) {
  struct Case {
    std::vector<std::uint8_t> head;
    FileFormat format;
  };
  // A head that starts like the JPEG row but breaks off after two bytes is unknown, and a RIFF of
  // form WAVE is reported as AVI.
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
  // An empty stream is unknown rather than an error, while a null stream throws.
  EXPECT_EQ(Recognize({}), FileFormatUnknown);
  EXPECT_EQ(Recognize({0xFF, 0xD8}), FileFormatUnknown);  // short reads fail the test
  EXPECT_THROW(RecognizeMediaFormat(nullptr), ArgumentNullPointerException);
}

TEST_F(RecognizeMediaFormatTest, WbmpIsRecognisedByItsExactSize) {
  // 10 x 2 pixels: 2 header bytes, width, height, then 2 rows of 2 bytes.
  std::vector<std::uint8_t> wbmp = {0, 0, 10, 2, 0xFF, 0xC0, 0x00, 0x40};
  // The size must be exact: 2 rows of ceil(10 / 8) = 2 bytes, plus the 4 header bytes, gives 8.
  EXPECT_EQ(Recognize(wbmp), FileFormatWbmp);
  wbmp.push_back(0);
  EXPECT_EQ(Recognize(wbmp), FileFormatUnknown);
  // Multi-byte width: 200 = 0x81 0x48.
  std::vector<std::uint8_t> wide = {0, 0, 0x81, 0x48, 1};
  // With height 1, the single row of 200 pixels takes 200 / 8 = 25 bytes after 5 header bytes, 30
  // in all.
  wide.resize(5 + 25, 0);
  EXPECT_EQ(Recognize(wide), FileFormatWbmp);
}

TEST_F(RecognizeMediaFormatTest, Os2BitmapTypesNeedAnInfoHeader) {
  // A 14-byte file header of `type` and an info header size.
  const auto header = [](char a, char b, std::uint8_t infoSize) {
    // Writes the two type characters and zero-fills to 14 bytes. It then appends the info header
    // size as a little-endian 32-bit value.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
    bytes.resize(14, 0);
    bytes.insert(bytes.end(), {infoSize, 0, 0, 0});
    return bytes;
  };
  const auto array = [](std::vector<std::uint8_t> inner) {
    // A 14-byte 'BA' header followed by the inner bitmap's bytes.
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
  // Info header sizes 12, 40 and 64 are accepted, while 41 and 7 are not. A 'BA' file is
  // recognised only when a valid bitmap header follows its own.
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
  // 20 pixels need 3 bytes per row, so 3 rows and 4 header bytes make 13. The loop then cuts it to
  // 12, 5 and 3 bytes, and none of those match.
  EXPECT_EQ(Recognize(wbmp), FileFormatWbmp);
  for (std::size_t size : {12u, 5u, 3u}) {
    wbmp.resize(size);
    EXPECT_EQ(Recognize(wbmp), FileFormatUnknown) << size;
  }
}

// An ISO base media `ftyp` box: major brand, minor version, compatible brands.
std::vector<std::uint8_t> FileType(const std::string& major,
                                   const std::vector<std::string>& others) {
  // The size is 4 for the size field, 4 for 'ftyp', 4 for the major brand and 4 for the minor
  // version, plus 4 per compatible brand. Only the low byte is set, which holds for fewer than 60
  // brands.
  const auto size = static_cast<std::uint8_t>(16 + 4 * others.size());
  std::vector<std::uint8_t> box = {0, 0, 0, size, 'f', 't', 'y', 'p'};
  box.insert(box.end(), major.begin(), major.end());
  box.insert(box.end(), {0, 0, 0, 0});
  for (const std::string& brand : others) box.insert(box.end(), brand.begin(), brand.end());
  // An empty 8-byte 'meta' box follows the 'ftyp' box.
  box.insert(box.end(), {0, 0, 0, 8, 'm', 'e', 't', 'a'});
  return box;
}

std::vector<std::uint8_t> Riff(const std::string& form, const std::string& chunk) {
  // RIFF, a little-endian size of 100, the form type, then the first chunk's id.
  std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 100, 0, 0, 0};
  bytes.insert(bytes.end(), form.begin(), form.end());
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

TEST_F(RecognizeMediaFormatTest, PhotoFormatsOfPhonesAndTheWebByTheirBrandsAndChunks) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> head;
    FileFormat format;
  };
  // A WEBP form with an unrecognised first chunk, or any other RIFF form, is reported as AVI.
  // Brands are searched in the compatible list as well as the major brand. When an AVIF and a HEVC
  // brand both appear, AVIF wins. Generic ISO media brands give unknown.
  const Case cases[] = {
      {"WebP lossy", Riff("WEBP", "VP8 "), FileFormatWebp},
      {"WebP lossless", Riff("WEBP", "VP8L"), FileFormatWebp},
      {"WebP extended", Riff("WEBP", "VP8X"), FileFormatWebp},
      {"WebP of an unknown chunk", Riff("WEBP", "ABCD"), FileFormatAvi},
      {"WAV", Riff("WAVE", "fmt "), FileFormatAvi},
      {"iPhone HEIC", FileType("heic", {"mif1", "heic"}), FileFormatHeic},
      {"HEIC sequence", FileType("msf1", {"hevc"}), FileFormatHeic},
      {"HEIC by a compatible brand", FileType("mif1", {"miaf", "heix"}), FileFormatHeic},
      {"burst", FileType("mif1", {"heim"}), FileFormatHeic},
      {"HEIF of another coding", FileType("mif1", {"miaf"}), FileFormatHeif},
      {"HEIF sequence", FileType("msf1", {"iso8"}), FileFormatHeif},
      {"AVIF", FileType("avif", {"avif", "mif1", "miaf"}), FileFormatAvif},
      {"AVIF sequence", FileType("avis", {"msf1", "iso8"}), FileFormatAvif},
      {"AVIF with a HEVC brand too", FileType("mif1", {"heic", "avif"}), FileFormatAvif},
      {"MP4 video", FileType("isom", {"iso2", "mp41"}), FileFormatUnknown},
      {"QuickTime", FileType("qt  ", {}), FileFormatUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Recognize(Padded(c.head)), c.format) << c.name;
  }
  // A box too short to hold its brands names none.
  std::vector<std::uint8_t> cut = FileType("heic", {});
  // Sets the declared size to 12, below the 16 bytes of a box with no compatible brands.
  cut[3] = 12;
  EXPECT_EQ(Recognize(Padded(cut)), FileFormatUnknown);
  // The extension never decides, whichever format it names.
  EXPECT_EQ(RecognizeFile("photo.heic", Padded(FileType("avif", {"mif1"}))), FileFormatAvif);
  EXPECT_EQ(RecognizeFile("photo.avif", Padded(FileType("heic", {"mif1"}))), FileFormatHeic);
  EXPECT_EQ(RecognizeFile("clip.webp", Padded(Riff("WAVE", "fmt "))), FileFormatAvi);
  EXPECT_EQ(RecognizeFile("photo.avi", Padded(Riff("WEBP", "VP8L"))), FileFormatWebp);
}

TEST_F(RecognizeMediaFormatTest, TheNameIsAHintNotTheAnswer) {
  const std::vector<std::uint8_t> jpeg = Padded({0xFF, 0xD8, 0xFF, 0xE0});
  // Content decides over a wrong or missing extension, and an upper-case extension changes
  // nothing.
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
  // The bytes fail the GIF check that the name suggests, so recognition falls back to the table
  // order and finds PCX.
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
      {u"a.webp", FileFormatWebp, "WebP"},        {u"a.heic", FileFormatHeic, "HEIC"},
      {u"a.heif", FileFormatHeif, "HEIF"},        {u"a.hif", FileFormatHeif, "HEIF"},
      {u"a.avif", FileFormatAvif, "AVIF"},
  };
  for (const Case& c : cases) {
    // FileFormatFromExtension takes the whole file name and matches its last extension only.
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
  // JPEG 2000 is recognised and has an extension, yet creates no MetaData object.
  EXPECT_EQ(CreateMetaDataForFormat(FileFormatJpeg2000), nullptr);
  EXPECT_EQ(CreateMetaDataForFormat(FileFormatUnknown), nullptr);
}

}  // namespace
}  // namespace Pixova
