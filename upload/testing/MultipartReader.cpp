#include "upload/testing/MultipartReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace upload::testing {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxBoundary = 70;
// A part header larger than this is taken for garbage rather than waited for.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A header field name: printable characters other than separators.
bool IsFieldName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
  });
}

// The header value's leading word ("form-data", "multipart/form-data").
std::string_view MainValue(std::string_view value) {
  return Trimmed(value.substr(0, value.find(';')));
}

// The value of the parameter `name=value` or `name="value"` after a header value's first ';'.
// Backslashes in a quoted value are kept as they are: clients send Windows paths unescaped.
// Nothing when the parameter is missing or its quotes are not closed.
std::optional<std::string> ParameterOf(std::string_view value, std::string_view name) {
  constexpr auto npos = std::string_view::npos;
  std::size_t at = value.find(';');
  while (at != npos) {
    const std::size_t equals = value.find('=', at + 1);
    const std::size_t semicolon = value.find(';', at + 1);
    if (equals == npos) return std::nullopt;
    if (semicolon < equals) {  // a parameter without a value
      at = semicolon;
      continue;
    }
    const std::string_view key = Trimmed(value.substr(at + 1, equals - at - 1));
    at = equals + 1;
    while (at < value.size() && IsBlank(value[at])) ++at;
    std::string_view found;
    if (at < value.size() && value[at] == '"') {
      const std::size_t close = value.find('"', at + 1);
      if (close == npos) return std::nullopt;
      found = value.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      found = Trimmed(value.substr(at, semicolon - at));
    }
    if (EqualsIgnoringCase(key, name)) return std::string(found);
    at = value.find(';', at);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartReader::BoundaryOf(std::string_view contentType) {
  if (!EqualsIgnoringCase(MainValue(contentType), "multipart/form-data")) return std::nullopt;
  std::optional<std::string> boundary = ParameterOf(contentType, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  return boundary;
}

MultipartReader::MultipartReader(std::string_view boundary, PartHandler onPart, DataHandler onData)
    : delimiter_(std::string(kLineEnd) + "--" + std::string(boundary)),
      onPart_(std::move(onPart)),
      onData_(std::move(onData)),
      held_(kLineEnd) {}

bool MultipartReader::Feed(const char* data, std::size_t size) {
  if (state_ == State::kFailed) return false;
  if (held_.empty()) {
    // The usual case: the piece is read where it lies, and only an unfinished end is kept.
    const std::size_t used = Consume(data, size);
    if (state_ == State::kFailed) return false;
    held_.assign(data + used, size - used);
  } else {
    held_.append(data, size);
    const std::size_t used = Consume(held_.data(), held_.size());
    if (state_ == State::kFailed) return false;
    held_.erase(0, used);
  }
  return true;
}

std::size_t MultipartReader::Consume(const char* data, std::size_t size) {
  std::size_t used = 0;
  for (;;) {
    std::size_t step = 0;
    switch (state_) {
      case State::kPreamble:
      case State::kData:
        step = ConsumeUntilBoundary(data + used, size - used);
        break;
      case State::kAfterBoundary:
        step = ConsumeAfterBoundary(data + used, size - used);
        break;
      case State::kHeaders:
        step = ConsumeHeaderLine(data + used, size - used);
        break;
      case State::kDone:  // the epilogue
      case State::kFailed:
        return size;
    }
    if (step == 0) return used;
    used += step;
  }
}

std::size_t MultipartReader::ConsumeUntilBoundary(const char* data, std::size_t size) {
  const bool inPart = state_ == State::kData;
  const void* found = ::memmem(data, size, delimiter_.data(), delimiter_.size());
  if (found) {
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (inPart && at > 0 && !onData_(data, at)) return Fail();
    state_ = State::kAfterBoundary;
    return at + delimiter_.size();
  }
  // Keep back the longest end of the piece that the next piece could complete to a boundary.
  std::size_t kept = std::min(size, delimiter_.size() - 1);
  while (kept > 0 && (data[size - kept] != delimiter_.front() ||
                      std::memcmp(data + size - kept, delimiter_.data(), kept) != 0)) {
    --kept;
  }
  const std::size_t ready = size - kept;
  if (inPart && ready > 0 && !onData_(data, ready)) return Fail();
  return ready;
}

std::size_t MultipartReader::ConsumeAfterBoundary(const char* data, std::size_t size) {
  // A boundary line ends in "--" (the last one) or in blanks and CR LF.
  if (size < 2) return 0;
  if (data[0] == '-' && data[1] == '-') {
    state_ = State::kDone;
    return size;
  }
  std::size_t blanks = 0;
  while (blanks < size && IsBlank(data[blanks])) ++blanks;
  if (size - blanks < kLineEnd.size()) return blanks > kMaxHeaderBytes ? Fail() : 0;
  if (std::string_view(data + blanks, kLineEnd.size()) != kLineEnd) return Fail();
  state_ = State::kHeaders;
  header_ = {};
  dispositionSeen_ = false;
  headerBytes_ = 0;
  return blanks + kLineEnd.size();
}

std::size_t MultipartReader::ConsumeHeaderLine(const char* data, std::size_t size) {
  const std::string_view text(data, size);
  const std::size_t end = text.find(kLineEnd);
  if (end == std::string_view::npos) {
    return headerBytes_ + size > kMaxHeaderBytes ? Fail() : 0;
  }
  headerBytes_ += end + kLineEnd.size();
  if (headerBytes_ > kMaxHeaderBytes || !ReadHeaderLine(text.substr(0, end))) return Fail();
  return end + kLineEnd.size();
}

bool MultipartReader::ReadHeaderLine(std::string_view line) {
  if (line.empty()) {
    // The header ends: every part names its field.
    if (!dispositionSeen_ || !onPart_(header_)) return false;
    state_ = State::kData;
    return true;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsFieldName(line.substr(0, colon))) return false;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Disposition")) {
    std::optional<std::string> field = ParameterOf(value, "name");
    if (!EqualsIgnoringCase(MainValue(value), "form-data") || !field) return false;
    header_.name = std::move(*field);
    header_.fileName = ParameterOf(value, "filename").value_or(std::string());
    dispositionSeen_ = true;
  } else if (EqualsIgnoringCase(name, "Content-Type")) {
    header_.contentType = value;
  }
  return true;
}

std::size_t MultipartReader::Fail() {
  state_ = State::kFailed;
  return 0;
}

}  // namespace upload::testing
