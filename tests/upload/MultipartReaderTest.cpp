/*
 * Tests MultipartReader, a streaming multipart parser. It is built from a boundary and two
 * handlers: one receives each part's header and the other each chunk of part data. Bytes go in
 * through Feed, which returns false once the body is malformed or a handler refuses. Complete then
 * tells whether the closing boundary was reached. The Read harness collects parts and sorts each
 * run into complete, incomplete or malformed. The bodies are fed whole, byte by byte, in 7-byte
 * pieces and split at every position, and all feedings must agree. BoundaryOf is tested on its own
 * against a range of Content-Type values.
 */
#include "upload/testing/MultipartReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using upload::testing::MultipartPartHeader;
using upload::testing::MultipartReader;

// One part as the handlers saw it; defaulted equality allows whole lists of parts to be compared.
struct Part {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;
  bool operator==(const Part&) const = default;
};

enum class Outcome { kComplete, kIncomplete, kMalformed };

// What Read observed. The outcome is the first failure seen, or otherwise the result of Complete.
struct Result {
  Outcome outcome = Outcome::kComplete;
  std::vector<Part> parts;
  // The largest number of data calls any single part received; used to check that unsplit data is
  // not chopped up.
  int mostDataCallsInAPart = 0;
};

// Feeds the pieces in order. It stops at the first Feed that returns false and reports kMalformed
// with the parts read so far. Otherwise Complete decides between kComplete and kIncomplete.
Result Read(const std::string& boundary, const std::vector<std::string_view>& pieces) {
  Result result;
  int dataCalls = 0;
  MultipartReader reader(
      boundary,
      [&](const MultipartPartHeader& header) {
        // A new part starts with empty data, and the data handler appends to this last part.
        result.parts.push_back({header.name, header.fileName, header.contentType, {}});
        // Reset so the call count is kept per part.
        dataCalls = 0;
        return true;
      },
      [&](const char* data, std::size_t size) {
        // The reader must never hand over an empty chunk.
        EXPECT_GT(size, 0u);
        result.parts.back().data.append(data, size);
        // Tracks the largest count across all parts.
        result.mostDataCallsInAPart = std::max(result.mostDataCallsInAPart, ++dataCalls);
        return true;
      });
  for (std::string_view piece : pieces) {
    if (!reader.Feed(piece.data(), piece.size())) {
      result.outcome = Outcome::kMalformed;
      return result;
    }
  }
  result.outcome = reader.Complete() ? Outcome::kComplete : Outcome::kIncomplete;
  return result;
}

// Cuts the body into pieces of `size` bytes; substr clamps the last piece to what remains. For
// example, 10 bytes with size 7 gives pieces of 7 and 3.
std::vector<std::string_view> Pieces(std::string_view body, std::size_t size) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < body.size(); at += size) pieces.push_back(body.substr(at, size));
  return pieces;
}

std::string Disposition(const std::string& name) {
  return "Content-Disposition: form-data; name=\"" + name + "\"\r\n";
}

struct BodyCase {
  const char* label;
  std::string contentType;
  std::string body;
  Outcome outcome;
  // Left unchecked for malformed bodies, since the parts read before the fault depend on where the
  // body is cut.
  std::vector<Part> parts;  // compared unless the body is malformed
};

// The boundary b0undary used by most cases.
const std::string kType = "multipart/form-data; boundary=b0undary";

std::vector<BodyCase> BodyCases() {
  // Data that looks like a boundary without being one: CR LF pairs, "--" and the boundary
  // with no line end before it, the start of the delimiter cut short, and a CR LF right before
  // the real delimiter.
  const std::string tricky =
      "a\r\n\r\nb\r\n--b0unda\r\nc--b0undary\r\n-\r\n--b0undar\r\n--b0undar\r\r\n";
  // Each case gives the Content-Type to take the boundary from, the body, the expected outcome and
  // the parts.
  return {
      {"text and file, preamble and epilogue ignored",
       kType,
       "preamble --b0undary\r\n\r\n--b0undary\r\n" + Disposition("a") +
           "\r\nalpha\r\n--b0undary\r\nContent-Disposition: form-data; name=\"f\"; "
           "filename=\"C:\\dir\\x.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n"
           "\x01\x02\r\n--b0undary--\r\nepilogue\r\n--b0undary\r\nnot read",
       Outcome::kComplete,
       {{"a", "", "", "alpha"}, {"f", "C:\\dir\\x.bin", "application/octet-stream", "\x01\x02"}}},
      {"data that looks like a boundary",
       kType,
       "--b0undary\r\n" + Disposition("t") + "\r\n" + tricky + "\r\n--b0undary--",
       Outcome::kComplete,
       {{"t", "", "", tricky}}},
      {"empty value and empty file",
       kType,
       "--b0undary\r\n" + Disposition("e") + "\r\n\r\n--b0undary\r\n" +
           "Content-Disposition: form-data; name=\"f\"; filename=\"empty.jpg\"\r\n"
           "Content-Type: image/jpeg\r\n\r\n\r\n--b0undary--\r\n",
       Outcome::kComplete,
       {{"e", "", "", ""}, {"f", "empty.jpg", "image/jpeg", ""}}},
      {"header names in any case, unquoted name, padding after the boundary",
       kType,
       "--b0undary \t\r\ncontent-disposition: FORM-DATA; NAME=n ; filename=\"\"\r\n"
       "CONTENT-TYPE:  text/plain; charset=utf-8 \r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
       "v\r\n--b0undary--",
       Outcome::kComplete,
       {{"n", "", "text/plain; charset=utf-8", "v"}}},
      {"quoted boundary with a space",
       "multipart/form-data; boundary=\"b0 und:ary\"",
       "--b0 und:ary\r\n" + Disposition("q") + "\r\nq--b0 und\r\n--b0 und:ary--",
       Outcome::kComplete,
       {{"q", "", "", "q--b0 und"}}},
      {"no parts", kType, "--b0undary--\r\n", Outcome::kComplete, {}},
      {"no closing boundary",
       kType,
       "--b0undary\r\n" + Disposition("c") + "\r\ncut",
       Outcome::kIncomplete,
       {{"c", "", "", "cut"}}},
      {"body ends in a part header",
       kType,
       "--b0undary\r\n" + Disposition("h"),
       Outcome::kIncomplete,
       {}},
      {"no boundary at all", kType, "just text\r\n--b0undar", Outcome::kIncomplete, {}},
      {"header line without a colon",
       kType,
       "--b0undary\r\n" + Disposition("m") + "Content-Type text/plain\r\n\r\nx\r\n--b0undary--",
       Outcome::kMalformed,
       {}},
      {"part without a Content-Disposition",
       kType,
       "--b0undary\r\nContent-Type: text/plain\r\n\r\nx\r\n--b0undary--",
       Outcome::kMalformed,
       {}},
      {"disposition other than form-data",
       kType,
       "--b0undary\r\nContent-Disposition: attachment; name=\"m\"\r\n\r\nx\r\n--b0undary--",
       Outcome::kMalformed,
       {}},
      {"name without its closing quote",
       kType,
       "--b0undary\r\nContent-Disposition: form-data; name=\"m\r\n\r\nx\r\n--b0undary--",
       Outcome::kMalformed,
       {}},
      {"boundary followed by other text",
       kType,
       "--b0undary\r\n" + Disposition("m") + "\r\nx\r\n--b0undaryX\r\n--b0undary--",
       Outcome::kMalformed,
       {}},
  };
}

// Every body is read whole, byte by byte, in pieces of 7 bytes and cut in two at every
// position, so that each boundary and header is split at each of its bytes at least once.
TEST(MultipartReaderTest, ReadsTheSameWhereverTheBodyIsCut) {
  for (const BodyCase& c : BodyCases()) {
    SCOPED_TRACE(c.label);
    const std::optional<std::string> boundary = MultipartReader::BoundaryOf(c.contentType);
    ASSERT_TRUE(boundary);
    // First the body is fed in a single piece.
    const Result whole = Read(*boundary, {c.body});
    EXPECT_EQ(whole.outcome, c.outcome);
    if (c.outcome != Outcome::kMalformed) {
      EXPECT_EQ(whole.parts, c.parts);
      // Handed on as it came: a part read in one piece goes on in one piece.
      EXPECT_LE(whole.mostDataCallsInAPart, 1);
    }
    // Byte-by-byte and 7-byte feedings, followed by every two-piece split, including the ones with
    // an empty first or last piece.
    std::vector<std::vector<std::string_view>> cuts = {Pieces(c.body, 1), Pieces(c.body, 7)};
    for (std::size_t at = 0; at <= c.body.size(); ++at) {
      cuts.push_back({std::string_view(c.body).substr(0, at), std::string_view(c.body).substr(at)});
    }
    for (const auto& pieces : cuts) {
      const Result cut = Read(*boundary, pieces);
      // ASSERT stops at the first differing cut; the message says how the body was split.
      ASSERT_EQ(cut.outcome, c.outcome) << pieces.size() << " pieces, first " << pieces[0].size();
      if (c.outcome != Outcome::kMalformed) {
        ASSERT_EQ(cut.parts, c.parts) << pieces.size() << " pieces, first " << pieces[0].size();
      }
    }
  }
}

TEST(MultipartReaderTest, StopsWhenAHandlerSaysSo) {
  const std::string body = "--b\r\n" + Disposition("a") + "\r\nalpha\r\n--b--\r\n";
  // Covers refusal in either handler: the header handler, or the data handler after accepting the
  // part.
  for (const bool refusePart : {true, false}) {
    SCOPED_TRACE(refusePart ? "part refused" : "data refused");
    int dataCalls = 0;
    MultipartReader reader(
        "b", [&](const MultipartPartHeader&) { return !refusePart; },
        [&](const char*, std::size_t) {
          ++dataCalls;
          return false;
        });
    EXPECT_FALSE(reader.Feed(body.data(), body.size()));
    // Once refused, the reader keeps failing on later input and at Complete.
    EXPECT_FALSE(reader.Feed(body.data(), body.size()));
    EXPECT_FALSE(reader.Complete());
    // A refused part never reaches the data handler; an accepted one gets exactly one data call
    // before the refusal stops it.
    EXPECT_EQ(dataCalls, refusePart ? 0 : 1);
  }
}

TEST(MultipartReaderTest, FindsTheBoundaryInTheContentType) {
  // A 70-character boundary is accepted and 71 characters gives nullopt.
  const std::string longest(70, 'x');
  const struct {
    std::string contentType;
    std::optional<std::string> boundary;
  } cases[] = {
      {"multipart/form-data; boundary=abc", "abc"},
      {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
      {"Multipart/Form-Data;charset=utf-8;BOUNDARY= xyz ; x=y", "xyz"},
      {"multipart/form-data; note=\"boundary=no\"; flag; boundary=real", "real"},
      {"multipart/form-data; boundary=" + longest, longest},
      {"multipart/form-data; boundary=" + longest + "x", std::nullopt},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/form-data; boundary=\"", std::nullopt},
      {"multipart/form-data; boundary=\"open", std::nullopt},
      {"multipart/mixed; boundary=abc", std::nullopt},
      {"text/plain; boundary=abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MultipartReader::BoundaryOf(c.contentType), c.boundary) << c.contentType;
  }
}

}  // namespace
