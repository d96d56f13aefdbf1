/*
 * Tests for TempFileStream, which builds a multipart form body in a temporary file, and for the
 * helpers that choose and clear that file's folder. Each test makes a stream through NewStream
 * (boundary "B" and a code page), adds parts, calls Finish, and reads the body back through the
 * stream interface with ReadAll. It then compares the result with byte strings built by TextPart
 * and FileHeader. ProgressRecorder captures OnProgress calls so tests can check which part is
 * reported as reads move through the body. FailureOf turns a thrown Pixova::Exception into "Class:
 * message" text, and the fixture points the temporary directory at a fresh folder, so every
 * stream's file lands under that folder's Sendora_Temp.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

#include "pixova/ErrorHandling/Exception.h"
#include "platform/com/InPlaceFileStream.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "tests/support/SourceStream.h"
#include "tests/support/TestSupport.h"
#include "upload/ItemHolder.h"
#include "upload/StreamedParts.h"
#include "upload/TempFileStream.h"
#include "upload/UploadCallback.h"
#include "upload/UploadTempFolder.h"

namespace {

using upload::TempFileStream;

// One recorded OnProgress call. The field is kept as an owned u16string because the u16string_view
// it arrives as only refers to storage it does not own.
struct ProgressCall {
  std::uint64_t sent;
  std::uint64_t total;
  std::u16string field;
  upload::ItemHolder* item;
};

// Keeps only progress calls; package-sent and error notifications are accepted and ignored.
class ProgressRecorder final : public upload::UploadCallback {
 public:
  std::vector<ProgressCall> calls;
  void OnProgress(std::uint64_t sent, std::uint64_t total, std::u16string_view field,
                  upload::ItemHolder* item) override {
    calls.push_back({sent, total, std::u16string(field), item});
  }
  void OnPackageSent(std::int32_t, std::u16string_view, std::u16string_view) override {}
  void OnError(std::int32_t, std::u16string_view, std::u16string_view, com::HRESULT) override {}
};

// Wraps the text's bytes in a MemoryStream, the in-memory source most tests hand to AddStream.
com::ComPtr<com::MemoryStream> StreamOf(const std::string& text) {
  return com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Same seed gives the same bytes, so a failing case repeats exactly; each byte is the low 8 bits
// of one 32-bit draw.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

// A part as the body writes it with boundary "B" in UTF-8.
std::string TextPart(const std::string& name, const std::string& value) {
  return "--B\r\nContent-Disposition: form-data; name=\"" + name +
         "\"\r\nContent-Type: text/plain; charset=utf-8; Content-Transfer-Encoding: 8bit\r\n\r\n" +
         value;
}

// Like TextPart this starts with "--B" and has no CRLF before it; callers put "\r\n" between
// parts. The file's bytes follow the blank line directly.
std::string FileHeader(const std::string& name, const std::string& fileName,
                       const std::string& type) {
  return "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
         "\"\r\nContent-Type: " + type +
         "; charset=utf-8; Content-Transfer-Encoding: binary\r\n\r\n";
}

// Reads until a read returns zero bytes, expecting S_OK from each one. The default of 7 bytes
// makes most reads cross part borders, so a body that is right only for large reads still fails.
std::string ReadAll(com::IStream& stream, std::size_t chunk = 7) {
  std::string out;
  std::vector<char> buffer(chunk);
  for (;;) {
    std::size_t done = 0;
    EXPECT_EQ(stream.Read(buffer.data(), buffer.size(), &done), com::S_OK);
    if (done == 0) return out;
    out.append(buffer.data(), done);
  }
}

// What a Pixova exception says, for the checks below.
template <class Body>
std::string FailureOf(Body&& body) {
  // Returns "no failure" when the body returns normally; exceptions of other types are not caught.
  // The "Class: message" form is what the expectations below compare against.
  try {
    body();
  } catch (const Pixova::Exception& failure) {
    return com::Utf16ToUtf8(failure.ClassName()) + ": " + com::Utf16ToUtf8(failure.Message());
  }
  return "no failure";
}

class TempFileStreamTest : public testing::Test {
 protected:
  // 65001 gives the utf-8 charset in every header; the 1251 test expects windows-1251 instead.
  com::ComPtr<TempFileStream> NewStream(std::uint32_t codePage = 65001) {
    auto stream = com::MakeObject<TempFileStream>();
    stream->SetBoundary("B");
    stream->SetCodePage(codePage);
    return stream;
  }

  // Declared before tmp_, so tmp_ is built from a folder that already exists and is destroyed
  // before the folder goes.
  testsupport::TempFolder folder_;
  testsupport::ScopedTmpDir tmp_{folder_.Path()};
};

// Each part opens with "--B", neighbouring parts are joined by exactly one CRLF, and the body ends
// with CRLF "--B--" CRLF. 5000000000 does not fit in 32 bits, so a truncated integer would show.
// An empty value leaves the header's blank line followed at once by the next separator.
TEST_F(TempFileStreamTest, LaysPartsOutWithOneCrlfBetweenThem) {
  auto stream = NewStream();
  stream->AddStringValue(u"a", u"1", nullptr);
  stream->AddStream(u"f", u"x.txt", u"text/plain", StreamOf("DATA").Get(), nullptr);
  stream->AddIntegerValue(u"n", 5000000000, nullptr);
  stream->AddStringValue(u"empty", u"", nullptr);
  stream->Finish();
  EXPECT_EQ(ReadAll(*stream),
            "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n"
            "Content-Type: text/plain; charset=utf-8; Content-Transfer-Encoding: 8bit\r\n\r\n1"
            "\r\n--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.txt\"\r\n"
            "Content-Type: text/plain; charset=utf-8; Content-Transfer-Encoding: binary\r\n\r\n"
            "DATA"
            "\r\n--B\r\nContent-Disposition: form-data; name=\"n\"\r\n"
            "Content-Type: text/plain; charset=utf-8; Content-Transfer-Encoding: 8bit\r\n\r\n"
            "5000000000"
            "\r\n--B\r\nContent-Disposition: form-data; name=\"empty\"\r\n"
            "Content-Type: text/plain; charset=utf-8; Content-Transfer-Encoding: 8bit\r\n\r\n"
            "\r\n--B--\r\n");
}

TEST_F(TempFileStreamTest, EmptyBodyIsOnlyTheClosingLine) {
  auto stream = NewStream();
  stream->Finish();
  stream->Finish();  // a second Finish adds nothing
  EXPECT_EQ(ReadAll(*stream), "--B--\r\n");
  // "--B--\r\n" is 3 + 2 + 2 = 7 bytes.
  EXPECT_EQ(stream->Size(), 7u);
}

// An empty file name falls back to the field name and an empty type falls back to
// application/octet-stream.
TEST_F(TempFileStreamTest, FilePartDefaultsToFieldNameAndOctetStream) {
  auto stream = NewStream();
  stream->AddStream(u"Thumb", u"", u"", StreamOf("x").Get(), nullptr);
  stream->Finish();
  EXPECT_EQ(ReadAll(*stream),
            "--B\r\nContent-Disposition: form-data; name=\"Thumb\"; filename=\"Thumb\"\r\n"
            "Content-Type: application/octet-stream; charset=utf-8; "
            "Content-Transfer-Encoding: binary\r\n\r\nx\r\n--B--\r\n");
}

// Quote, CR and LF in names become %22, %0D and %0A, so a name cannot end its header line and
// start one of its own. Every other character, the colon included, stays as it is.
TEST_F(TempFileStreamTest, QuotesAndLineBreaksInNamesAreEscaped) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"a\"b", "a%22b"},
      {u"line\r\nContent-Type: evil", "line%0D%0AContent-Type: evil"},
      {u"x\ny", "x%0Ay"},
      {u"\"\r", "%22%0D"},
  };
  // A fresh stream for each case. The name is checked both in a text part's header and in a file
  // part's header, where the derived file name carries the same escapes before ".jpg".
  for (const auto& [raw, escaped] : cases) {
    auto stream = NewStream();
    stream->AddStringValue(raw, u"v\r\n\"kept\"", nullptr);
    stream->AddStream(raw, raw + u".jpg", u"image/jpeg", StreamOf("x").Get(), nullptr);
    stream->Finish();
    const std::string body = ReadAll(*stream);
    EXPECT_NE(body.find("name=\"" + escaped + "\"\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"" + escaped + "\"; filename=\"" + escaped + ".jpg\"\r\n"),
              std::string::npos)
        << body;
    // Values are data, not headers: they stay as they are.
    EXPECT_NE(body.find("\r\n\r\nv\r\n\"kept\""), std::string::npos) << body;
  }
}

// With code page 1251, names, values and file names are written one byte per character, and each
// header names windows-1251. Binary file data is not converted.
TEST_F(TempFileStreamTest, CodePage1251SendsSingleBytesAndNamesTheCharset) {
  auto stream = NewStream(1251);
  stream->AddStringValue(u"Имя", u"Привет", nullptr);
  stream->AddStream(u"f", u"фото.jpg", u"image/jpeg", StreamOf("x").Get(), nullptr);
  stream->Finish();
  const std::string body = ReadAll(*stream);
  EXPECT_NE(body.find("name=\"\xC8\xEC\xFF\"\r\nContent-Type: text/plain; charset=windows-1251;"),
            std::string::npos);
  EXPECT_NE(body.find("\r\n\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n"), std::string::npos);
  EXPECT_NE(body.find("filename=\"\xF4\xEE\xF2\xEE.jpg\"\r\nContent-Type: image/jpeg; "
                      "charset=windows-1251; Content-Transfer-Encoding: binary"),
            std::string::npos);
}

// Checks the IStream-style contract: a null buffer is E_POINTER, a zero-length read is S_FALSE
// with nothing read, and a read at the end is S_OK with zero bytes.
TEST_F(TempFileStreamTest, ReadFollowsTheStreamContract) {
  auto stream = NewStream();
  stream->AddStringValue(u"a", u"1", nullptr);
  stream->Finish();
  const std::uint64_t size = stream->Size();
  char buffer[4096];
  // Starts at 99 so the zero-length read is shown to write 0, not just leave the value alone.
  std::size_t done = 99;
  EXPECT_EQ(stream->Read(nullptr, 10, &done), com::E_POINTER);
  EXPECT_EQ(stream->Read(buffer, 0, &done), com::S_FALSE);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), com::S_OK);
  EXPECT_EQ(done, size);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), com::S_OK);
  EXPECT_EQ(done, 0u);

  com::StreamStat stat;
  EXPECT_EQ(stream->Stat(&stat, com::STATFLAG_DEFAULT), com::S_OK);
  EXPECT_EQ(stat.name, u"TempFileStream");
  EXPECT_EQ(stat.size, size);
  EXPECT_EQ(stream->Stat(&stat, com::STATFLAG_NONAME), com::S_OK);
  EXPECT_TRUE(stat.name.empty());
  // A flags value other than the two accepted ones is refused rather than ignored.
  EXPECT_EQ(stream->Stat(&stat, 7), com::STG_E_INVALIDFLAG);
  EXPECT_EQ(stream->Stat(nullptr, 0), com::STG_E_INVALIDPOINTER);
  // The body is read-only: writes and resizing are not implemented.
  EXPECT_EQ(stream->Write("x", 1, &done), com::E_NOTIMPL);
  EXPECT_EQ(stream->SetSize(3), com::E_NOTIMPL);
}

// Positions inside the body are accepted from each origin. A target past the end fails and leaves
// the position at the end; a negative target or an unknown origin fails too.
TEST_F(TempFileStreamTest, SeekClampsToTheBody) {
  auto stream = NewStream();
  stream->AddStringValue(u"a", u"1", nullptr);
  stream->Finish();
  const std::uint64_t size = stream->Size();
  std::uint64_t position = 0;
  EXPECT_EQ(stream->Seek(10, com::SeekOrigin::Begin, &position), com::S_OK);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(stream->Seek(5, com::SeekOrigin::Current, &position), com::S_OK);
  EXPECT_EQ(position, 15u);
  EXPECT_EQ(stream->Seek(-2, com::SeekOrigin::End, &position), com::S_OK);
  EXPECT_EQ(position, size - 2);
  // The reported position is the body's end even though the call failed.
  EXPECT_EQ(stream->Seek(100, com::SeekOrigin::End, &position), com::STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position, size);
  EXPECT_EQ(stream->Seek(-1, com::SeekOrigin::Begin, &position), com::STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(0, static_cast<com::SeekOrigin>(9), &position),
            com::STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(0, com::SeekOrigin::Begin, &position), com::S_OK);
  // After the failed seeks, rewinding still gives the whole body.
  EXPECT_EQ(ReadAll(*stream).size(), size);
}

// OnProgress names the part the read position is in. The first call is for the text field with no
// item, and the last one has sent and total both equal to the body size and the second file's
// item.
TEST_F(TempFileStreamTest, ReadsNameThePartBeingSent) {
  upload::ItemHolder first(folder_ / "one.jpg");
  upload::ItemHolder second(folder_ / "two.jpg");
  ProgressRecorder recorder;
  auto stream = NewStream();
  stream->SetCallback(&recorder);
  stream->AddStringValue(u"Field", u"value", nullptr);
  stream->AddStream(u"SourceFile_1", u"one.jpg", u"image/jpeg",
                    StreamOf(std::string(5000, '1')).Get(), &first);
  stream->AddStream(u"SourceFile_2", u"two.jpg", u"image/jpeg",
                    StreamOf(std::string(5000, '2')).Get(), &second);
  stream->Finish();
  const std::uint64_t size = stream->Size();
  char start[10];
  std::size_t done = 0;
  // A 10-byte first read, then 1000-byte reads, so each 5000-byte file is reported by several
  // calls.
  stream->Read(start, sizeof start, &done);
  ReadAll(*stream, 1000);

  ASSERT_FALSE(recorder.calls.empty());
  EXPECT_EQ(recorder.calls.front().field, u"Field");
  EXPECT_EQ(recorder.calls.front().item, nullptr);
  // The closing line still counts as the last file's data.
  EXPECT_EQ(recorder.calls.back().sent, size);
  EXPECT_EQ(recorder.calls.back().total, size);
  EXPECT_EQ(recorder.calls.back().item, &second);
  bool sawFirst = false;
  for (const ProgressCall& call : recorder.calls) {
    if (call.item == &first) {
      sawFirst = true;
      EXPECT_EQ(call.field, u"SourceFile_1");
    }
  }
  EXPECT_TRUE(sawFirst);

  // Rewinding starts the walk again from the first part.
  recorder.calls.clear();
  stream->Seek(0, com::SeekOrigin::Begin, nullptr);
  stream->Read(start, sizeof start, &done);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].field, u"Field");
}

// Each stream creates its file when constructed: under the temp folder, named with the SN3 prefix
// and the .tmp extension. The file is removed when the last reference to the stream is released.
TEST_F(TempFileStreamTest, TemporaryFileGoesWithTheLastReference) {
  std::filesystem::path path;
  {
    auto stream = NewStream();
    path = stream->Path();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(path.parent_path(), folder_ / "Sendora_Temp");
    EXPECT_TRUE(path.filename().string().starts_with("SN3"));
    EXPECT_EQ(path.extension(), ".tmp");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// AddFile with a file of 3 MiB + 17 random bytes. The whole path, not just the base name, goes
// into filename.
TEST_F(TempFileStreamTest, AddFileCopiesTheWholeFileUnderItsPath) {
  std::mt19937 random(3);
  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (char& c : data) c = static_cast<char>(random());
  const auto path = folder_ / "photo.bin";
  testsupport::WriteFile(path, data);
  auto stream = NewStream();
  stream->AddFile(u"File", com::Utf8ToUtf16(path.string()), u"application/x-test");
  stream->Finish();
  const std::string body = ReadAll(*stream, 65536);
  const std::string header = "--B\r\nContent-Disposition: form-data; name=\"File\"; filename=\"" +
                             path.string() +
                             "\"\r\nContent-Type: application/x-test; charset=utf-8; "
                             "Content-Transfer-Encoding: binary\r\n\r\n";
  ASSERT_TRUE(body.starts_with(header));
  // Compared with == inside EXPECT_TRUE so a mismatch does not print megabytes of both strings.
  EXPECT_TRUE(body.substr(header.size(), data.size()) == data);
  EXPECT_EQ(body.substr(header.size() + data.size()), "\r\n--B--\r\n");
}

// Large streams are read when the body is sent, small ones and those in memory are copied
// in: every byte still lands in its place, whatever the order of the work.
TEST_F(TempFileStreamTest, LargeStreamsLandInTheirPlaceBetweenTheOtherParts) {
  // Sizes straddle kSmallest: big is 3 * kChunk + 17, exact is kChunk and below is kChunk - 1.
  constexpr std::size_t kChunk = upload::StreamedParts::kSmallest;
  const std::string big = RandomBytes(3 * kChunk + 17, 1);
  const std::string exact = RandomBytes(kChunk, 2);
  const std::string below = RandomBytes(kChunk - 1, 3);
  // Created not yet open. Reads of the body stop at this part until Open is called below.
  const auto held = com::MakeObject<testsupport::SourceStream>(big, big.size(), false);
  auto stream = NewStream();
  stream->AddStringValue(u"a", u"1", nullptr);
  stream->AddStream(u"big", u"big.bin", u"", held.Get(), nullptr);
  stream->AddStream(u"small", u"s.txt", u"text/plain", StreamOf("tiny").Get(), nullptr);
  // Left at its end by whoever looked at it first: the body starts it again from the top.
  auto read = StreamOf(exact);
  // Only the in-memory stream is moved to its end; the expected body still holds all of exact.
  ASSERT_EQ(read->Seek(0, com::SeekOrigin::End, nullptr), com::S_OK);
  stream->AddStream(u"exact", u"exact.bin", u"", read.Get(), nullptr);
  stream->AddStream(u"below", u"below.bin", u"", StreamOf(below).Get(), nullptr);
  stream->AddIntegerValue(u"n", 7, nullptr);
  stream->Finish();

  const std::string expected =
      TextPart("a", "1") + "\r\n" + FileHeader("big", "big.bin", "application/octet-stream") + big +
      "\r\n" + FileHeader("small", "s.txt", "text/plain") + "tiny\r\n" +
      FileHeader("exact", "exact.bin", "application/octet-stream") + exact + "\r\n" +
      FileHeader("below", "below.bin", "application/octet-stream") + below + "\r\n" +
      TextPart("n", "7") + "\r\n--B--\r\n";
  EXPECT_EQ(stream->Size(), expected.size());
  // While the first large stream is held, reads give the bytes before it and no further.
  const std::size_t before = TextPart("a", "1").size() + 2 +
                             FileHeader("big", "big.bin", "application/octet-stream").size();
  std::string body(before + 1000, '\0');
  std::size_t done = 0;
  ASSERT_EQ(stream->Read(body.data(), body.size(), &done), com::S_OK);
  ASSERT_EQ(done, before);
  body.resize(done);
  held->Open();
  // Reads smaller than a part go on part by part.
  body += ReadAll(*stream, 100000);
  ASSERT_EQ(body.size(), expected.size());
  EXPECT_TRUE(body == expected);
  // Sent again from the top (a redirect), the large stream starts again too.
  ASSERT_EQ(stream->Seek(0, com::SeekOrigin::Begin, nullptr), com::S_OK);
  EXPECT_TRUE(ReadAll(*stream, 65536) == expected);
  EXPECT_NO_THROW(stream->RaiseSourceFailure());
}

// A stream that ends before the size it gave fails the body: a small one while it is added,
// a large one when the body's reads reach it.
TEST_F(TempFileStreamTest, AStreamEndingBeforeItsSizeFailsTheBody) {
  // Pairs of claimed and actual size. The two with claimed below kChunk fail inside AddStream. The
  // one claiming exactly kChunk and the one claiming 3 * kChunk go the read path: they add without
  // error and fail when reads reach the missing bytes.
  constexpr std::size_t kChunk = upload::StreamedParts::kSmallest;
  const std::pair<std::size_t, std::size_t> cases[] = {
      {100, 60}, {kChunk - 1, kChunk / 2}, {kChunk, kChunk - 1}, {3 * kChunk, 2 * kChunk + 5}};
  for (const auto& [claimed, held] : cases) {
    SCOPED_TRACE(claimed);
    auto stream = NewStream();
    stream->AddStringValue(u"a", u"1", nullptr);
    const auto source = com::MakeObject<testsupport::SourceStream>(RandomBytes(held, 4), claimed);
    const std::string added = FailureOf([&] {
      stream->AddStream(u"f", u"f.bin", u"", source.Get(), nullptr);
      stream->AddStringValue(u"after", u"2", nullptr);
      stream->Finish();
    });
    if (claimed < kChunk) {
      EXPECT_EQ(added, "NotInitializedException: piStream is not initialized.");
      continue;
    }
    EXPECT_EQ(added, "no failure");
    std::vector<char> buffer(65536);
    std::uint64_t got = 0;
    com::HRESULT result = com::S_OK;
    // done starts at 1 only to enter the loop. The loop ends at the first result other than S_OK
    // or at a zero-byte read.
    for (std::size_t done = 1; result == com::S_OK && done > 0; got += done) {
      result = stream->Read(buffer.data(), buffer.size(), &done);
    }
    EXPECT_EQ(result, com::STG_E_READFAULT);
    // Everything up to the missing bytes was readable.
    EXPECT_EQ(got, TextPart("a", "1").size() + 2 +
                       FileHeader("f", "f.bin", "application/octet-stream").size() + held);
    // After the read fault, RaiseSourceFailure raises the same exception a small stream raises
    // when it is added.
    EXPECT_EQ(FailureOf([&] { stream->RaiseSourceFailure(); }),
              "NotInitializedException: piStream is not initialized.");
  }
}

// Four 8 MiB parts, two in memory and two never-opened SourceStreams. The stream is dropped
// without Finish or any read, and its temporary file must still be gone afterwards.
TEST_F(TempFileStreamTest, ABodyDroppedBeforeItIsSentLeavesNothing) {
  std::filesystem::path path;
  {
    auto stream = NewStream();
    path = stream->Path();
    const std::string data(8 << 20, 'x');
    for (const bool inMemory : {true, false}) {
      for (int n = 0; n < 2; ++n) {
        // Never opened: nothing may wait for it when the body goes.
        const auto held = com::MakeObject<testsupport::SourceStream>(data, data.size(), false);
        stream->AddStream(u"f", u"f.bin", u"",
                          inMemory ? StreamOf(data).Get() : static_cast<com::IStream*>(held.Get()),
                          nullptr);
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Every large file held until the body is sent keeps its descriptor open: past what the
// descriptor limit allows, files are copied in instead of failing to open.
TEST_F(TempFileStreamTest, LargeFilesHeldForSendingStayWithinTheDescriptorLimit) {
  // Exactly kSmallest bytes, the smallest size the earlier test sends through the read path.
  const std::string data = RandomBytes(upload::StreamedParts::kSmallest, 6);
  const auto path = folder_ / "large.bin";
  testsupport::WriteFile(path, data);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Puts the original limit back when the test ends, including when an ASSERT returns early.
  struct Restore {
    rlimit limit;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{saved};
  // A quarter of the limit may wait; the rest covers what the process has open already.
  const auto open = static_cast<rlim_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
  rlimit low = saved;
  // The soft limit becomes four times what is already open, but at least 64. For example, 20 open
  // gives 80 and then 90 files, more descriptors than the limit allows to be held at once.
  low.rlim_cur = 4 * std::max<rlim_t>(open, 16);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const std::size_t files = low.rlim_cur + 10;

  auto stream = NewStream();
  for (std::size_t n = 0; n < files; ++n) {
    // Each AddStream gets a descriptor of its own; the message tells which open failed.
    const auto file =
        com::InPlaceFileStream::Open(path.string(), com::InPlaceFileStream::Mode::Read);
    ASSERT_TRUE(file) << "file " << n << " of " << files;
    stream->AddStream(u"f", u"large.bin", u"", file.Get(), nullptr);
  }
  stream->Finish();
  const std::string body = ReadAll(*stream, 1 << 20);
  const std::string part = FileHeader("f", "large.bin", "application/octet-stream") + data;
  std::string expected = part;
  for (std::size_t n = 1; n < files; ++n) expected += "\r\n" + part;
  expected += "\r\n--B--\r\n";
  ASSERT_EQ(body.size(), expected.size());
  EXPECT_TRUE(body == expected);
}

// substr(0, 17) is the length of "ArgumentException". The message must also name the argument.
TEST_F(TempFileStreamTest, BadArgumentsRaiseTheirExceptions) {
  auto stream = NewStream();
  EXPECT_EQ(FailureOf([&] { stream->AddStringValue(u"", u"x", nullptr); }).substr(0, 17),
            "ArgumentException");
  EXPECT_NE(FailureOf([&] { stream->AddStringValue(u"", u"x", nullptr); }).find("strFieldName"),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              stream->AddStream(u"", u"f", u"", StreamOf("x").Get(), nullptr);
            }).find("FieldName"),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              stream->AddStream(u"f", u"f", u"", nullptr, nullptr);
            }).find("ArgumentNullPointerException"),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              stream->AddFile(u"f", com::Utf8ToUtf16((folder_ / "missing").string()), u"");
            }).find("FileNotFoundException"),
            std::string::npos);
  // None of the refused calls left bytes behind in the body.
  EXPECT_EQ(stream->Size(), 0u);
}

// digits counts significant digits, trailing zeros go, and the decimal point stays ("100.").
// Exponents have three digits ("1.e+020"). For example, 3.14159 with 3 gives "3.14", while 0 and
// 200 digits give "0.5" and "7.".
TEST_F(TempFileStreamTest, RealValuesAreWrittenWithTheirSignificantDigits) {
  const std::tuple<double, int, std::string> cases[] = {
      {1.5, 10, "1.5"},     {100.0, 10, "100."},       {72.0, 5, "72."}, {3.14159, 3, "3.14"},
      {1e20, 5, "1.e+020"}, {-2.5e-7, 2, "-2.5e-007"}, {0.5, 0, "0.5"},  {7.0, 200, "7."},
  };
  for (const auto& [value, digits, expected] : cases) {
    auto stream = NewStream();
    stream->AddRealValue(u"r", value, digits, nullptr);
    stream->Finish();
    const std::string body = ReadAll(*stream);
    EXPECT_NE(body.find("\r\n\r\n" + expected + "\r\n--B--"), std::string::npos)
        << value << " " << digits << ": " << body;
  }
}

// The folder is Sendora_Temp under the temporary directory, created with mode 0700. Clearing
// deletes regular files at any depth and the links themselves, keeps directories, and never
// follows a link: keep.txt keeps its content.
TEST(UploadTempFolderTest, ClearRemovesFilesButKeepsFoldersAndLinkTargets) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  const auto temp = upload::GetUploadTempFolder();
  EXPECT_EQ(temp, folder / "Sendora_Temp");
  struct stat info {};
  ASSERT_EQ(::stat(temp.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  std::filesystem::create_directories(temp / "sub" / "deeper");
  testsupport::WriteFile(temp / "SN3a.tmp", "x");
  testsupport::WriteFile(temp / "sub" / "deeper" / "b", "y");
  const auto outside = folder / "keep.txt";
  testsupport::WriteFile(outside, "keep");
  std::filesystem::create_symlink(outside, temp / "link");
  std::filesystem::create_directory_symlink(folder.Path(), temp / "sub" / "dirlink");

  upload::ClearUploadTempFolder();
  EXPECT_FALSE(std::filesystem::exists(temp / "SN3a.tmp"));
  EXPECT_FALSE(std::filesystem::exists(temp / "sub" / "deeper" / "b"));
  EXPECT_FALSE(std::filesystem::is_symlink(temp / "link"));
  EXPECT_FALSE(std::filesystem::is_symlink(temp / "sub" / "dirlink"));
  EXPECT_TRUE(std::filesystem::is_directory(temp / "sub" / "deeper"));
  EXPECT_EQ(testsupport::ReadFile(outside), "keep");
}

// Anyone may take the name in a shared /tmp first: a link or another user's folder there does
// not stop uploads. The bodies go to a private folder of the process's own instead, and what
// the name points at receives nothing.
TEST(UploadTempFolderTest, ANameTakenByOthersGivesAPrivateFolderOfOurOwn) {
  // Sendora_Temp already exists as a link to another folder. The returned folder must sit in the
  // same parent with a name starting "Sendora_Temp.", and lstat shows it is a real directory owned
  // by the effective user with mode 0700.
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  std::filesystem::create_directory(folder / "elsewhere");
  std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "Sendora_Temp");
  std::vector<std::filesystem::path> names = {folder / "Sendora_Temp"};
  // As root another user's folder can be made too.
  if (::geteuid() == 0) {
    testsupport::TempFolder other;
    names.push_back(other / "Sendora_Temp");
    std::filesystem::create_directory(names.back());
    ASSERT_EQ(::chown(names.back().c_str(), 65534, 65534), 0);
    ::chmod(names.back().c_str(), 0777);
    testsupport::ScopedTmpDir otherTmp(other.Path());
    const auto temp = upload::GetUploadTempFolder();
    EXPECT_EQ(temp.parent_path(), other.Path());
    EXPECT_NE(temp, names.back());
  }
  const auto temp = upload::GetUploadTempFolder();
  EXPECT_EQ(temp.parent_path(), folder.Path());
  EXPECT_TRUE(temp.filename().string().starts_with("Sendora_Temp.")) << temp;
  struct stat info {};
  ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // One folder for the whole process, which the control clears as it clears the named one.
  EXPECT_EQ(upload::GetUploadTempFolder(), temp);
  {
    auto stream = com::MakeObject<TempFileStream>();
    EXPECT_EQ(stream->Path().parent_path(), temp);
    testsupport::WriteFile(temp / "SN3left.tmp", "left");
    upload::ClearUploadTempFolder();
    EXPECT_FALSE(std::filesystem::exists(temp / "SN3left.tmp"));
  }
  // Nothing reached the link's target, and the link itself is left in place.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "Sendora_Temp"));
}

// A temporary directory that does not exist raises FileSystemException, both when asking for the
// folder and when constructing a stream.
TEST(UploadTempFolderTest, ATemporaryDirectoryThatCannotBeWrittenIsAClearError) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder / "missing");
  EXPECT_EQ(FailureOf([] { upload::GetUploadTempFolder(); }),
            "FileSystemException: Unable to create temporary file.");
  EXPECT_EQ(FailureOf([] { TempFileStream stream; }),
            "FileSystemException: Unable to create temporary file.");
}

}  // namespace
