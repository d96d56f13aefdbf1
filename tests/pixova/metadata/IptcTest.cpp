/*
 * Tests IPTC data set storage and the Adobe resource block walker it reads from. IptcBlock finds
 * the IPTC resource inside a JPEG's APP13 segments and hands its bytes to IptcDataStorage. The
 * first test round-trips tags against exiftool, which it runs, along with convert, as shell
 * commands through test::Run. The second checks that serialization is stable and that malformed
 * data sets are rejected. The third drives AdobeResourceBlockIterator over hand-built buffers.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/AdobeResourceBlockIterator.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using test::Bytes;

// The IPTC resource of the first APP13 that has one.
Bytes IptcBlock(const Bytes& jpeg) {
  // Resource blocks start after this signature, so payloads no longer than it cannot hold a block
  // and are skipped.
  constexpr std::size_t kHeader = 14;  // "Photoshop 3.0\0"
  for (const Bytes& app13 : test::MarkerPayloads(jpeg, 0xED)) {
    if (app13.size() <= kHeader) continue;
    AdobeResourceBlockIterator blocks(std::span<const std::uint8_t>(app13).subspan(kHeader));
    while (const auto block = blocks.Next()) {
      if (block->id == IptcDataStorage::kIptcResourceId) {
        return Bytes(block->data.begin(), block->data.end());
      }
    }
  }
  // An empty result, meaning no APP13 carried the resource, gives Initialize an empty buffer.
  return {};
}

std::string Text(const Bytes& value) {
  return std::string(value.begin(), value.end());
}

class IptcTest : public ::testing::Test {
 protected:
  LibraryScope library_;
  testsupport::TempFolder dir_;
};

TEST_F(IptcTest, ReadsAndWritesWhatExiftoolReads) {
  const auto base = dir_.Path() / "base.jpg";
  const auto tagged = dir_.Path() / "tagged.jpg";
  ASSERT_TRUE(test::Run("convert -size 20x20 xc:gray " + pixova_test::Quote(base)));
  ASSERT_TRUE(
      test::Run("exiftool -q -Keywords=alpha -Keywords=beta '-Caption-Abstract=A long "
                "caption' -City=Lyon -o " +
                pixova_test::Quote(tagged) + " " + pixova_test::Quote(base)));
  const Bytes source = pixova_test::ReadFileBytes(tagged);
  IptcDataStorage storage;
  storage.Initialize(IptcBlock(source));
  // Repeated values under one tag come back in the order exiftool wrote them.
  const auto keywords = storage.GetEntries(0x0219);
  ASSERT_EQ(keywords.size(), 2u);
  EXPECT_EQ(Text(keywords[0]), "alpha");
  EXPECT_EQ(Text(keywords[1]), "beta");
  EXPECT_EQ(Text(storage.GetEntries(0x0278).at(0)), "A long caption");

  storage.SetEntries(0x025A, {Bytes{'P', 'a', 'r', 'i', 's'}});
  storage.RemoveEntry(0x0278);
  const auto out = dir_.Path() / "out.jpg";
  // The edited storage is serialized as an APP13 payload and written into the source JPEG, so
  // exiftool sees the changes.
  pixova_test::WriteFileBytes(out, test::WithMarker(source, 0xED, storage.SerializeForJpeg()));
  EXPECT_EQ(test::Run("exiftool -s3 -sep , -Keywords " + pixova_test::Quote(out)), "alpha,beta");
  EXPECT_EQ(test::Run("exiftool -s3 -City " + pixova_test::Quote(out)), "Paris");
  // The caption was removed, so exiftool prints nothing for it.
  EXPECT_EQ(test::Run("exiftool -s3 -Caption-Abstract " + pixova_test::Quote(out)), "");
}

TEST_F(IptcTest, SampleFileAndDamagedData) {
  // The sample file is optional, and this block is skipped when it is absent.
  if (const auto sample = test::TestData("jpeg/iptc.jpg")) {
    IptcDataStorage storage;
    storage.Initialize(IptcBlock(pixova_test::ReadFileBytes(*sample)));
    EXPECT_FALSE(storage.IsEmpty());
    IptcDataStorage again;
    again.Initialize(storage.Serialize());
    EXPECT_EQ(again.Serialize(), storage.Serialize());
  }
  IptcDataStorage storage;
  // Declares a length of 10, but only one value byte follows.
  EXPECT_THROW(storage.Initialize(Bytes{0x1C, 2, 25, 0, 10, 'a'}), ArgumentException);
  // A length with the high bit set is the extended form, and here its size bytes are missing.
  EXPECT_THROW(storage.Initialize(Bytes{0x1C, 2, 25, 0x80, 9}), ArgumentException);
  // Does not start with the 0x1C data set marker.
  EXPECT_THROW(storage.Initialize(Bytes{0x55}), ArgumentException);
  // Trailing zero bytes after a complete data set are accepted, leaving one data set.
  storage.Initialize(Bytes{0x1C, 2, 25, 0, 1, 'a', 0, 0});
  EXPECT_EQ(storage.DataSets().size(), 1u);
}

TEST_F(IptcTest, ResourceIteratorRefusesBadBuffers) {
  EXPECT_THROW(AdobeResourceBlockIterator(std::span<const std::uint8_t>()),
               ArgumentNullPointerException);
  const Bytes shortData = {'8', 'B'};
  // Too short to hold a signature.
  EXPECT_THROW(AdobeResourceBlockIterator{shortData}, ArgumentOutOfRangeException);
  const Bytes noSignature = {'X', 'B', 'I', 'M', 0, 0};
  EXPECT_THROW(AdobeResourceBlockIterator{noSignature}, ArgumentException);
  // Block id 0x0404 with an empty name padded to two bytes declares 9 data bytes, but only 2
  // remain.
  const Bytes truncated = {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 9, 1, 2};
  AdobeResourceBlockIterator blocks(truncated);
  EXPECT_THROW(blocks.Next(), ArgumentException);
  // The first block has the name "abc", whose length byte plus three letters gives four bytes. It
  // carries one data byte, 7, padded to even. The second block has id 2 and size 0.
  const Bytes two = {'8', 'B', 'I', 'M', 0,   1,   3, 'a', 'b', 'c', 0, 0, 0, 1,
                     7,   0,   '8', 'B', 'I', 'M', 0, 2,   0,   0,   0, 0, 0, 0};
  AdobeResourceBlockIterator walk(two);
  auto first = walk.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1);
  ASSERT_EQ(first->data.size(), 1u);
  EXPECT_EQ(first->data[0], 7);
  auto second = walk.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, 2);
  EXPECT_FALSE(walk.Next());
}

}  // namespace
}  // namespace Pixova
