/*
 * Drives the test Receiver, an HTTP server that parses multipart/form-data bodies itself and keeps
 * each request in a folder holding fields.json, request.json and files for large parts. Sender
 * adds the Content-Type header when the transaction begins, and Post sends a raw body from a
 * memory stream and returns the status. This way malformed bodies reach the receiver exactly as
 * written, and the tests can check both the parse rules and what is stored.
 */
#include "upload/testing/Receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/MemoryStream.h"
#include "platform/net/Request.h"
#include "tests/support/TestSupport.h"

namespace {

class Sender final : public net::RequestEvents {
 public:
  explicit Sender(std::string contentType) : contentType_(std::move(contentType)) {}
  // Each string returned here is sent as one more request header line. Content-Type is the only
  // one added.
  std::vector<std::string> OnBeginningTransaction(const net::Transaction&) override {
    return {"Content-Type: " + contentType_};
  }

 private:
  std::string contentType_;
};

// Posts the body as it stands, with the Content-Type given; returns the answer's status.
int Post(const upload::testing::Receiver& receiver, const std::string& contentType,
         const std::string& body) {
  Sender events(contentType);
  net::Request request(events);
  auto stream =
      com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(body.begin(), body.end()));
  net::PostOptions options;
  options.url = receiver.BaseUrl() + "/upload";
  options.body = stream.Get();
  options.bodySize = body.size();
  // Refused bodies also return S_OK here, so S_OK means the exchange finished, and the 400 is read
  // from StatusCode.
  EXPECT_EQ(request.Post(options), com::S_OK);
  return request.StatusCode();
}

// The receiver reads multipart bodies itself: a well-formed one is stored part by part with
// its header kept as sent, and one it cannot read is answered 400 and recorded as such.
TEST(ReceiverTest, StoresWellFormedMultipartBodiesAndRefusesOthers) {
  testsupport::TempFolder folder;
  upload::testing::ReceiverOptions options;
  options.dir = folder / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();

  // The boundary is quoted and holds a space, so the receiver must unquote it and look for "--a b"
  // as the delimiter.
  const std::string contentType = "multipart/form-data; boundary=\"a b\"";
  // A file made only of '\r' makes every byte a possible start of the "\r\n--a b" delimiter.
  const std::string file(300000, '\r');  // every byte could start a delimiter
  const std::string good =
      "--a b\r\nContent-Disposition: form-data; name=\"Title\"\r\n"
      "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nCaf\xE9\r\n"
      "--a b\r\nContent-Disposition: form-data; name=\"File\"; filename=\"/photos/p.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      file + "\r\n--a b--\r\n";
  EXPECT_EQ(Post(receiver, contentType, good), 200);
  // The last 9 bytes are "--a b--\r\n", so this body has no closing delimiter and is refused.
  EXPECT_EQ(Post(receiver, contentType, good.substr(0, good.size() - 9)), 400);
  // This part has no Content-Disposition header and so no field name.
  EXPECT_EQ(Post(receiver, contentType, "--a b\r\nContent-Type: text/plain\r\n\r\nx\r\n--a b--"),
            400);
  // Without a boundary parameter the body cannot be split, so it is refused even though it is
  // well-formed.
  EXPECT_EQ(Post(receiver, "multipart/form-data", good), 400);

  const auto requests = receiver.Requests();
  // Refused requests are recorded too, so all four posts appear, in order.
  ASSERT_EQ(requests.size(), 4u);
  const upload::testing::ReceivedRequest& stored = requests[0];
  // Header names are looked up in lower case, and the value is kept as sent, quotes included.
  EXPECT_EQ(stored.Header("content-type"), contentType);
  ASSERT_EQ(stored.parts.size(), 2u);
  // The part value keeps the raw Latin-1 byte 0xE9, while fields.json holds it converted to UTF-8
  // (C3 A9) by the part's charset.
  EXPECT_EQ(stored.Part("Title")->value, "Caf\xE9");
  const upload::testing::ReceivedPart* part = stored.Part("File");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->fileName, "/photos/p.jpg");
  EXPECT_EQ(part->contentType, "image/jpeg");
  EXPECT_EQ(part->size, file.size());
  EXPECT_EQ(testsupport::ReadFile(stored.folder / part->storedFile), file);
  const std::string fields = testsupport::ReadFile(stored.folder / "fields.json");
  EXPECT_NE(fields.find("\"value\": \"Caf\xC3\xA9\""), std::string::npos) << fields;
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].status, 400) << i;
    EXPECT_NE(testsupport::ReadFile(requests[i].folder / "request.json").find("\"status\": 400"),
              std::string::npos);
  }
}

// A long text part goes to a file of its own as a file's data does: what the receiver keeps
// of each request stays small however long the texts it is sent.
TEST(ReceiverTest, LongTextPartsGoToDiskAndShortOnesStayInline) {
  testsupport::TempFolder folder;
  upload::testing::ReceiverOptions options;
  options.dir = folder / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  const std::string long_text(4 << 20, 't');
  // A value of exactly kKeptValueBytes stays inline, so the bound is inclusive.
  const std::string at_bound(upload::testing::ReceivedPart::kKeptValueBytes, 'b');
  const std::string body =
      "--B\r\nContent-Disposition: form-data; name=\"Long\"\r\n\r\n" + long_text +
      "\r\n--B\r\nContent-Disposition: form-data; name=\"Bound\"\r\n\r\n" + at_bound +
      "\r\n--B\r\nContent-Disposition: form-data; name=\"Short\"\r\n\r\nhi"
      "\r\n--B--\r\n";
  ASSERT_EQ(Post(receiver, "multipart/form-data; boundary=B", body), 200);
  const auto requests = receiver.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const upload::testing::ReceivedRequest& stored = requests[0];
  const upload::testing::ReceivedPart* part = stored.Part("Long");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->size, long_text.size());
  // A spilled part has an empty value, and valueFile names its file in the request folder.
  EXPECT_TRUE(part->value.empty());
  ASSERT_FALSE(part->valueFile.empty());
  EXPECT_EQ(testsupport::ReadFile(stored.folder / part->valueFile), long_text);
  EXPECT_EQ(stored.Part("Bound")->value, at_bound);
  EXPECT_TRUE(stored.Part("Bound")->valueFile.empty());
  EXPECT_EQ(stored.Part("Short")->value, "hi");
  const std::string fields = testsupport::ReadFile(stored.folder / "fields.json");
  // In fields.json a spilled part shows valueFile in place of value, and size still gives the full
  // length.
  EXPECT_NE(fields.find(
                "\"name\": \"Long\", \"fileName\": \"\", \"contentType\": \"\", \"size\": " +
                std::to_string(long_text.size()) + ", \"valueFile\": \"" + part->valueFile + "\""),
            std::string::npos)
      << fields.substr(0, 400);
  EXPECT_NE(fields.find("\"name\": \"Short\", \"fileName\": \"\", \"contentType\": \"\", "
                        "\"size\": 2, \"value\": \"hi\""),
            std::string::npos);
}

}  // namespace
