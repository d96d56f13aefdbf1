/*
 * Tests the stream layer: StreamReader reading bits, bytes and numbers from COM-style streams
 * through a small refillable buffer; MemoryWriter, MemoryReader and StreamWriter agreeing on the
 * same bytes; and FileStream writing files so that the target changes only once the stream is
 * released. Each test builds its source from a MemoryStream, a StatedStream or a file in a
 * TempFolder. It then checks positions, sizes, bytes and the exceptions thrown at the edges.
 * StatedStream lets the reader be tried against streams whose Stat gives no size, or a size larger
 * than their data.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/metadata/stream/StreamReader.h"
#include "pixova/metadata/stream/Writer.h"
#include "platform/com/HResult.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::ReadFileBytes;
using pixova_test::WriteFileBytes;
using testsupport::TempFolder;

// The LibraryScope member lives for the whole test: it is built before the body runs and destroyed
// after it.
class StreamLayerTest : public ::testing::Test {
 protected:
  LibraryScope library_;
};

// A memory stream that tells the size it is given: none, like a pipe with seeking, or more
// than it holds, like a file cut while it is read.
class StatedStream final : public com::Object<com::IStream> {
 public:
  // Takes the bytes by value and moves them into the inner MemoryStream. A std::nullopt statedSize
  // makes Stat fail; any other value is reported as the size, whatever the data really holds.
  StatedStream(std::vector<std::uint8_t> data, std::optional<std::uint64_t> statedSize)
      : inner_(com::MakeObject<com::MemoryStream>(std::move(data))), stated_size_(statedSize) {}
  // Read, Write, Seek and SetSize go straight to the inner stream, so only Stat differs from a
  // plain MemoryStream.
  HRESULT Read(void* b, std::size_t n, std::size_t* d) override { return inner_->Read(b, n, d); }
  HRESULT Write(const void* b, std::size_t n, std::size_t* d) override {
    return inner_->Write(b, n, d);
  }
  HRESULT Seek(std::int64_t o, com::SeekOrigin w, std::uint64_t* p) override {
    return inner_->Seek(o, w, p);
  }
  HRESULT SetSize(std::uint64_t s) override { return inner_->SetSize(s); }
  // The flag argument is ignored and only the size field of the StreamStat is written; with no
  // stated size the call returns E_NOTIMPL and writes nothing.
  HRESULT Stat(com::StreamStat* stat, std::uint32_t) override {
    if (!stated_size_) return com::E_NOTIMPL;
    stat->size = *stated_size_;
    return com::S_OK;
  }

 private:
  com::ComPtr<com::MemoryStream> inner_;
  std::optional<std::uint64_t> stated_size_;
};

TEST_F(StreamLayerTest, ReaderReadsBitsBytesAndNumbersAcrossBufferRefills) {
  std::vector<std::uint8_t> data(10000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  data[0] = 0b1011'0010;
  auto stream = com::MakeObject<com::MemoryStream>(data);
  // A 16-byte buffer makes most reads below cross a refill or go past the buffer.
  StreamReader reader(stream.Get(), 16);
  EXPECT_EQ(reader.GetSize(), 10000u);
  // Bits come most significant first: 0b1011'0010 splits into 101 and then 10010, after which the
  // bit position is 8.
  EXPECT_EQ(reader.ReadBits(3), 0b101u);
  EXPECT_EQ(reader.ReadBits(5), 0b10010u);
  EXPECT_EQ(reader.GetPositionInBits(), 8u);
  reader.Seek(5000);
  EXPECT_EQ(reader.ReadByte(), data[5000]);
  // Big-endian, so the byte at 5001 is the high byte.
  EXPECT_EQ(reader.ReadUInt16Be(), (data[5001] << 8) | data[5002]);
  // Seeking -2 from End lands on 9998. The little-endian read takes the last two bytes and leaves
  // the reader at 10000, where one more byte is out of range.
  reader.Seek(-2, com::SeekOrigin::End);
  EXPECT_EQ(reader.ReadUInt16Le(), data[9998] | (data[9999] << 8));
  EXPECT_THROW(reader.ReadByte(), OutOfRangeException);
  reader.Seek(14);
  std::vector<std::uint8_t> block(40);
  // Two bytes from the buffer, the rest read past it straight into the block.
  reader.ReadBytes(block.data(), block.size());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 14));
  // 14 + 40 = 54, and the next single byte still comes from the right place after the large read.
  EXPECT_EQ(reader.GetPosition(), 54u);
  EXPECT_EQ(reader.ReadByte(), data[54]);
  // Seeking back to 15 after the reader has moved past 54 still returns the byte stored there.
  reader.Seek(15);
  EXPECT_EQ(reader.ReadByte(), data[15]);
  reader.Seek(9990);
  // From 9990 only 10 of the 40 requested bytes exist; ReadAvailable returns that count instead of
  // throwing.
  EXPECT_EQ(reader.ReadAvailable(block.data(), block.size()), 10u);
  // A negative position from the start, and 10000 - 10001 = -1 from the end, both lie before the
  // first byte.
  EXPECT_THROW(reader.Seek(-1), ArgumentOutOfRangeException);
  EXPECT_THROW(reader.Seek(-10001, com::SeekOrigin::End), ArgumentOutOfRangeException);
}

TEST_F(StreamLayerTest, ReaderMeasuresStreamsThatCannotTellTheirSize) {
  // Stat on this stream returns E_NOTIMPL, so the 70000 reported by GetSize cannot come from Stat.
  auto stream = com::MakeObject<StatedStream>(std::vector<std::uint8_t>(70000, 3), std::nullopt);
  StreamReader reader(stream.Get());
  EXPECT_EQ(reader.GetSize(), 70000u);
  reader.Seek(69999);
  EXPECT_EQ(reader.ReadByte(), 3);
  // Building a reader over a null stream throws instead of deferring the failure to the first
  // read.
  EXPECT_THROW(StreamReader(nullptr), ArgumentNullPointerException);
}

TEST_F(StreamLayerTest, ReaderStopsWhereAStreamEndsBeforeItsStatedSize) {
  // 62 buffers of 16 bytes; the last start ends a buffer exactly where the data ends.
  std::vector<std::uint8_t> data(992);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  for (const std::size_t start : {0u, 10u, 976u}) {
    SCOPED_TRACE(start);
    // Stat claims 5000 bytes, though the stream holds 992.
    auto stream = com::MakeObject<StatedStream>(data, 5000);
    StreamReader reader(stream.Get(), 16);
    reader.Seek(static_cast<std::int64_t>(start));
    std::vector<std::uint8_t> block(3000);
    // The expected counts are 992, 982 and 16: the read stops at the real end, not at the stated
    // 5000.
    ASSERT_EQ(reader.ReadAvailable(block.data(), block.size()), data.size() - start);
    EXPECT_TRUE(
        std::equal(data.begin() + static_cast<std::ptrdiff_t>(start), data.end(), block.begin()));
    // Once the real end has been hit, GetSize reports 992 instead of the stated 5000.
    EXPECT_EQ(reader.GetSize(), data.size());
    EXPECT_THROW(reader.ReadByte(), OutOfRangeException);
  }
}

TEST_F(StreamLayerTest, MemoryReaderAndWritersAgree) {
  MemoryWriter writer;
  // 101 followed by 11111 fills the first byte as 0b1011'1111, which is 0xBF.
  writer.WriteBits(0b101, 3);
  writer.WriteBits(0x1F, 5);
  writer.WriteBits(1, 1);  // completed with zero bits by the next byte write
  // Big-endian puts 01 first; the little-endian 0xBEEF below is stored as EF BE.
  writer.WriteUInt32Be(0x01020304);
  writer.WriteUInt16Le(0xBEEF);
  writer.Memset(0x55, 3);
  // Seeking back to 1 and writing 0x80 rewrites the second byte in place; the data stays 11 bytes
  // long.
  writer.Seek(1);
  writer.WriteByte(0x80);
  // After that write the position is 2, and 2 - 3 would be -1.
  EXPECT_THROW(writer.Seek(-3, com::SeekOrigin::Current), ArgumentOutOfRangeException);
  const std::vector<std::uint8_t> expected = {0xBF, 0x80, 0x01, 0x02, 0x03, 0x04,
                                              0xEF, 0xBE, 0x55, 0x55, 0x55};
  EXPECT_EQ(writer.Data(), expected);

  MemoryReader reader(writer.Data().data(), writer.Data().size());
  // The first four bytes, BF 80 01 02, read as one big-endian number.
  EXPECT_EQ(reader.ReadUInt32Be(), 0xBF800102u);
  reader.Seek(0);
  // The nine bits are all eight of 0xBF plus the top bit of 0x80.
  EXPECT_EQ(reader.ReadBits(9), 0b1011'1111'1u);

  auto stream = com::MakeObject<com::MemoryStream>();
  {
    // The 4-byte buffer is smaller than the ten bytes written, so the text cannot pass through it
    // in one piece.
    StreamWriter out(stream.Get(), 4);
    out.WriteBytes("abcdefghij", 10);
    out.Seek(2);
    out.WriteByte('X');
    // After 'X' is written at 2 the position is 3, not the end of the data.
    EXPECT_EQ(out.GetPosition(), 3u);
  }
  // The stream is read only after the writer's scope has closed, so 'X' and the whole text must
  // have reached it by then.
  const std::vector<std::uint8_t> bytes = stream->Data();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abXdefghij");
}

TEST_F(StreamLayerTest, SafeSaveLeavesTheTargetUntouchedUntilClosed) {
  TempFolder dir;
  const std::string target = dir.File("out.bin");
  WriteFileBytes(target, {1, 2, 3});
  {
    // The target already exists; until this stream is released it must keep reading 1, 2, 3, even
    // after the write.
    auto file = FileStream::Create(target.c_str(), FileStream::kWriteFlags);
    std::size_t done = 0;
    ASSERT_EQ(file->Write("new", 3, &done), com::S_OK);
    EXPECT_EQ(ReadFileBytes(target), std::vector<std::uint8_t>({1, 2, 3}));
    com::StreamStat stat;
    // Stat reports the 3 bytes written so far, and the target's path as its name, widened char by
    // char to UTF-16.
    ASSERT_EQ(file->Stat(&stat, com::STATFLAG_DEFAULT), com::S_OK);
    EXPECT_EQ(stat.size, 3u);
    EXPECT_EQ(stat.name, u"" + std::u16string(target.begin(), target.end()));
    // A flag value of 7 is refused with STG_E_INVALIDFLAG.
    EXPECT_EQ(file->Stat(&stat, 7), com::STG_E_INVALIDFLAG);
  }
  // Once the stream is released the target holds the new bytes, and the folder holds only that one
  // entry, so nothing is left beside it.
  EXPECT_EQ(ReadFileBytes(target), std::vector<std::uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  // An empty result leaves no file; an abandoned one leaves the old content.
  const std::string empty = dir.File("empty.bin");
  // The stream is released at once, without any write.
  FileStream::Create(empty.c_str(), FileStream::kWriteFlags);
  EXPECT_FALSE(std::filesystem::exists(empty));
  {
    auto file = FileStream::Create(target.c_str(), FileStream::kWriteFlags);
    file->Write("zz", 2, nullptr);
    // Discard abandons the two written bytes: the target keeps its three old bytes, and again no
    // other entry stays in the folder.
    file->Discard();
  }
  EXPECT_EQ(ReadFileBytes(target).size(), 3u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(StreamLayerTest, SafeSaveWritesPipesInPlaceAndFollowsLinks) {
  TempFolder dir;
  // A pipe stays a pipe: the data go through it, no file takes its place.
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The thread reads up to end of file, which a FIFO gives only once its writing end is closed.
  // Joining after the write scope therefore checks that releasing the stream closed it.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  {
    auto file = FileStream::Create(fifo.c_str(), FileStream::kWriteFlags);
    file->Write("through", 7, nullptr);
  }
  reader.join();
  EXPECT_EQ(received, "through");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // A link keeps pointing at the file, which gets the new content.
  const std::string real = dir.File("real.bin");
  const std::string link = dir.File("link.bin");
  WriteFileBytes(real, {1});
  // link.bin is a symbolic link to real.bin; writing through it must keep the link and change the
  // file it points to.
  std::filesystem::create_symlink(real, link);
  {
    auto file = FileStream::Create(link.c_str(), FileStream::kWriteFlags);
    file->Write("ab", 2, nullptr);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), std::vector<std::uint8_t>({'a', 'b'}));
}

TEST_F(StreamLayerTest, FileStreamFailuresNameTheFile) {
  EXPECT_THROW(FileStream::Create(nullptr, FileStream::kReadFlags), ArgumentNullPointerException);
  try {
    // The missing file makes Create throw FileOpenException; FAIL marks the test failed if Create
    // returns instead.
    FileStream::Create("/nonexistent/x.jpg", FileStream::kReadFlags);
    FAIL();
  } catch (const FileOpenException& e) {
    // The exception message must contain the path as given.
    EXPECT_NE(e.Message().find(u"/nonexistent/x.jpg"), std::u16string::npos);
  }
  com::ComPtr<com::IStream> stream;
  // CreateFileStream reports errors as HRESULTs: E_POINTER for a null name, and a negative value
  // for a failed open, with the out pointer left empty.
  EXPECT_EQ(FileStream::CreateFileStream(nullptr, 1, &stream), com::E_POINTER);
  EXPECT_LT(FileStream::CreateFileStream("/nonexistent/x", 1, &stream), 0);
  EXPECT_FALSE(stream);
  // /tmp is a directory, and opening it for reading also throws FileOpenException.
  EXPECT_THROW(FileStream::Create("/tmp", FileStream::kReadFlags), FileOpenException);
}

}  // namespace
}  // namespace Pixova
