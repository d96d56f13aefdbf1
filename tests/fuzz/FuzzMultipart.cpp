#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "upload/testing/MultipartReader.h"

// The receiver's multipart/form-data reader. The input's first line is the request's
// Content-Type value, the rest its body. The body is read whole and again in pieces of a size
// the input chooses: both readings must see the same parts with the same bytes and agree on
// whether the body was well formed and complete.
namespace {

struct Reading {
  std::string events;  // each part's header, then its data
  bool accepted = true;
  bool complete = false;
};

Reading Read(const std::string& boundary, std::string_view body, std::size_t piece) {
  Reading reading;
  upload::testing::MultipartReader reader(
      boundary,
      [&](const upload::testing::MultipartPartHeader& header) {
        reading.events +=
            "\n[part " + header.name + "|" + header.fileName + "|" + header.contentType + "]\n";
        return true;
      },
      [&](const char* data, std::size_t size) {
        reading.events.append(data, size);
        return true;
      });
  for (std::size_t at = 0; at < body.size() && reading.accepted; at += piece) {
    const std::string_view next = body.substr(at, piece);
    reading.accepted = reader.Feed(next.data(), next.size());
  }
  reading.complete = reader.Complete();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  const auto boundary = upload::testing::MultipartReader::BoundaryOf(input.substr(0, lineEnd));
  if (!boundary) return 0;
  const std::string_view body = input.substr(lineEnd + 1);
  const Reading whole = Read(*boundary, body, body.size() + 1);
  // Pieces of 1 to 16 bytes, as a slow client sends them.
  const std::size_t piece = 1 + (body.empty() ? 0 : static_cast<unsigned char>(body.back()) % 16);
  const Reading pieces = Read(*boundary, body, piece);
  if (whole.accepted != pieces.accepted || whole.complete != pieces.complete ||
      (whole.accepted && whole.events != pieces.events)) {
    std::abort();
  }
  return 0;
}
