/*
 * Runs one shared sequence of write, seek, read, stat and resize checks against both the in-memory
 * stream and the file-backed stream, then checks what each leaves behind: the memory stream's
 * bytes, or the file's name and size on disk. The file tests each get a folder of their own, made
 * in SetUp and removed in TearDown, and also check that failed opens map onto storage error codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/com/InPlaceFileStream.h"
#include "platform/com/MemoryStream.h"

namespace com {
namespace {

// The contract both stream kinds share.
void ExerciseStream(IStream& stream) {
  const char data[] = "0123456789";
  std::size_t done = 0;
  ASSERT_EQ(stream.Write(data, 10, &done), S_OK);
  EXPECT_EQ(done, 10u);
  std::uint64_t position = 99;
  // From the end of a 10-byte stream, -4 lands at 6; position starts at 99 so that a Seek which
  // reported nothing would show.
  ASSERT_EQ(stream.Seek(-4, SeekOrigin::End, &position), S_OK);
  EXPECT_EQ(position, 6u);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8, &done), S_FALSE);  // short read at the end
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // At the end, a read gives S_FALSE with no bytes rather than an error.
  EXPECT_EQ(stream.Read(buffer, 1, &done), S_FALSE);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(stream.Seek(2, SeekOrigin::Begin, nullptr), S_OK);
  // Current is relative to the 2 just set, giving 3; the null position pointer in the line before
  // is accepted.
  ASSERT_EQ(stream.Seek(1, SeekOrigin::Current, &position), S_OK);
  EXPECT_EQ(position, 3u);
  // From 3, -4 would give -1, before the start, so the seek fails.
  EXPECT_TRUE(Failed(stream.Seek(-4, SeekOrigin::Current, nullptr)));
  StreamStat stat;
  ASSERT_EQ(stream.Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.size, 10u);
  // Truncating to 4 leaves "0123", which each caller checks afterwards.
  ASSERT_EQ(stream.SetSize(4), S_OK);
  ASSERT_EQ(stream.Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.size, 4u);
  EXPECT_TRUE(stat.name.empty());
  EXPECT_EQ(stream.Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, BehavesAsAStream) {
  auto stream = MakeObject<MemoryStream>();
  ExerciseStream(*stream);
  EXPECT_EQ(stream->Data(), (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
}

class InPlaceFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests out of each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("sendora-stream-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(InPlaceFileStreamTest, BehavesAsAStreamAndNamesItsFile) {
  const auto path = (dir_ / "data.bin").string();
  HRESULT hr = E_FAIL;
  auto stream = InPlaceFileStream::Open(path, InPlaceFileStream::Mode::Create, &hr);
  ASSERT_TRUE(stream);
  EXPECT_EQ(hr, S_OK);
  ExerciseStream(*stream);
  StreamStat stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.name, std::u16string(path.begin(), path.end()));
  stream.Reset();
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
}

TEST_F(InPlaceFileStreamTest, OpenFailuresMapToStorageErrors) {
  HRESULT hr = S_OK;
  EXPECT_FALSE(
      InPlaceFileStream::Open((dir_ / "missing").string(), InPlaceFileStream::Mode::Read, &hr));
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  EXPECT_FALSE(InPlaceFileStream::Open(dir_.string(), InPlaceFileStream::Mode::Read, &hr));
  EXPECT_EQ(hr, STG_E_ACCESSDENIED);
  std::ofstream(dir_ / "plain") << "x";
  // A path below a regular file reports path-not-found, not file-not-found.
  EXPECT_FALSE(InPlaceFileStream::Open((dir_ / "plain" / "below").string(),
                                       InPlaceFileStream::Mode::Read, &hr));
  EXPECT_EQ(hr, STG_E_PATHNOTFOUND);
}

}  // namespace
}  // namespace com
