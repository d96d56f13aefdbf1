#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace upload::testing {

struct MultipartPartHeader {
  std::string name;
  std::string fileName;  // empty for a text field
  std::string contentType;
};

// Reads a multipart/form-data body as it arrives, in pieces of any size, without keeping it:
// each part's header goes to onPart, its data to onData in the pieces it came in (less a few
// bytes held back while they could still be the start of the next boundary). What comes before
// the first boundary and after the closing one is ignored.
class MultipartReader final {
 public:
  using PartHandler = std::function<bool(const MultipartPartHeader& header)>;
  using DataHandler = std::function<bool(const char* data, std::size_t size)>;

  // The boundary a Content-Type value names, quoted or not; nothing when it names none or one
  // that is not 1 to 70 characters long.
  static std::optional<std::string> BoundaryOf(std::string_view contentType);

  MultipartReader(std::string_view boundary, PartHandler onPart, DataHandler onData);

  // Takes the next piece of the body. False when the body is malformed or a handler returned
  // false; the reader then takes nothing more.
  bool Feed(const char* data, std::size_t size);
  // Whether the closing boundary has been read: a body that ends before it is incomplete.
  bool Complete() const { return state_ == State::kDone; }

 private:
  enum class State { kPreamble, kAfterBoundary, kHeaders, kData, kDone, kFailed };

  // Reads what it can of the bytes and returns how many it used; the rest waits for more.
  std::size_t Consume(const char* data, std::size_t size);
  std::size_t ConsumeUntilBoundary(const char* data, std::size_t size);
  std::size_t ConsumeAfterBoundary(const char* data, std::size_t size);
  std::size_t ConsumeHeaderLine(const char* data, std::size_t size);
  bool ReadHeaderLine(std::string_view line);
  std::size_t Fail();

  std::string delimiter_;  // CR LF "--" boundary
  PartHandler onPart_;
  DataHandler onData_;
  State state_ = State::kPreamble;
  // Bytes not used yet; it starts with the CR LF the first boundary may stand without.
  std::string held_;
  MultipartPartHeader header_;
  bool dispositionSeen_ = false;
  std::size_t headerBytes_ = 0;
};

}  // namespace upload::testing
