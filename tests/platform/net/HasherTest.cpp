/*
 * Checks the hashers and the Base64 encoder: MD2 against fixed vectors and against itself fed in
 * pieces, MD5 and SHA-1 of a file read through a stream against md5sum, sha1sum and openssl, and
 * Base64 against RFC 4648 vectors. A hasher is made by Create, given data by any number of Update
 * calls, and read once by Finish.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/com/InPlaceFileStream.h"
#include "platform/crypt/Base64.h"
#include "platform/crypt/Hasher.h"
#include "tests/support/TestSupport.h"

namespace {

// Two lower-case hex digits per byte; the three-char buffer holds them and the terminating NUL.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

std::string Digest(crypto::HashAlgorithm algorithm, std::string_view data) {
  auto hasher = crypto::Hasher::Create(algorithm);
  hasher->Update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  return Hex(hasher->Finish());
}

// The tools print the digest, then a space and the file name, so the text up to the first space or
// newline is the digest.
std::string FirstWordOf(const std::string& command) {
  const std::string out = testsupport::RunCommand(command);
  return out.substr(0, out.find_first_of(" \n"));
}

// RFC 1319, appendix A.5.
TEST(Md2Test, MatchesTheRfcTestSuite) {
  std::string eighty;
  for (int i = 0; i < 8; ++i) eighty += "1234567890";
  const char* kEightyDigits = eighty.c_str();
  const std::pair<const char*, const char*> cases[] = {
      {"", "8350e5a3e24c153df2275c9f80692773"},
      {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
      {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
      {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "da33def2a42df13975352846c30338cd"},
      {kEightyDigits, "d5976f79d83d3a0dc9806c3c66f3efd8"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(Digest(crypto::HashAlgorithm::Md2, input), expected) << '"' << input << '"';
  }
}

TEST(Md2Test, FeedingInPiecesGivesTheSameDigest) {
  const std::string text(1000, 'x');
  auto hasher = crypto::Hasher::Create(crypto::HashAlgorithm::Md2);
  // 1000 bytes in steps of 7 make 142 full pieces and a last one of 6, so piece edges fall at many
  // places within MD2's 16-byte blocks.
  for (std::size_t at = 0; at < text.size(); at += 7) {
    const std::size_t n = std::min<std::size_t>(7, text.size() - at);
    hasher->Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data() + at), n));
  }
  EXPECT_EQ(Hex(hasher->Finish()), Digest(crypto::HashAlgorithm::Md2, text));
}

class StreamDigestTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the same 100013 bytes on every run.
    std::mt19937 random(7);
    std::string data(100000 + 13, '\0');
    for (char& c : data) c = static_cast<char>(random());
    testsupport::WriteFile(path_, data);
  }

  std::string StreamDigest(crypto::HashAlgorithm algorithm) {
    auto stream = com::InPlaceFileStream::Open(path_.string(), com::InPlaceFileStream::Mode::Read);
    EXPECT_TRUE(stream);
    std::size_t ignored = 0;
    char skip[10];
    // Leaves the stream 10 bytes in; the tools hash the whole file, so a match shows that none of
    // the data was skipped.
    stream->Read(skip, sizeof skip, &ignored);  // the digest rewinds first
    return Hex(crypto::HashStream(*stream, algorithm));
  }

  testsupport::TempFolder folder_;
  std::filesystem::path path_ = folder_ / "data.bin";
};

TEST_F(StreamDigestTest, Md5AndSha1MatchTheSystemTools) {
  EXPECT_EQ(StreamDigest(crypto::HashAlgorithm::Md5), FirstWordOf("md5sum " + path_.string()));
  EXPECT_EQ(StreamDigest(crypto::HashAlgorithm::Sha1), FirstWordOf("sha1sum " + path_.string()));
  EXPECT_EQ(StreamDigest(crypto::HashAlgorithm::Sha1),
            FirstWordOf("openssl dgst -sha1 -r " + path_.string()));
}

TEST(Base64Test, MatchesRfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(crypto::Base64Encode(
                  std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size())),
              expected);
  }
}

TEST(Base64Test, DigestsHaveTheFieldLengths) {
  const std::string md5 =
      crypto::Base64Encode(crypto::Hasher::Create(crypto::HashAlgorithm::Md5)->Finish());
  const std::string sha =
      crypto::Base64Encode(crypto::Hasher::Create(crypto::HashAlgorithm::Sha1)->Finish());
  // With no Update, Finish gives the 16-byte MD5 of empty input, which Base64 spreads over 24
  // characters ending in two '='.
  EXPECT_EQ(md5, "1B2M2Y8AsgTpgAmY7PhCfg==");
  // A 20-byte SHA-1 digest fills seven 4-character groups, 28 in all.
  EXPECT_EQ(sha.size(), 28u);
}

}  // namespace
