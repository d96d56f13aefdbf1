/*
 * Gives the JPEG tests files and tools to work with: temporary folders and whole files on disk,
 * shell commands with quoted paths and captured output, and a walk over the marker segments ahead
 * of the scan. MarkerPayloads, WithMarker and ExifBlock all build on that walk. The walk stops at
 * the scan or end marker, or at a byte that is not 0xFF, so compressed data is never read as
 * segments.
 */
#include "TestFiles.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace Pixova::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pixova-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so the string's own buffer is passed and
  // afterwards holds the created name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are swallowed so the destructor cannot throw.
  std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the output to its end before pclose, which waits for the command. A non-zero status gives
// none even when output was read, so a failing tool is not taken for an empty answer. Trailing
// newlines and carriage returns are stripped, so one-line answers compare equal to plain strings.
std::optional<std::string> Run(const std::string& command) {
  struct Closer {
    void operator()(FILE* f) const { ::pclose(f); }
  };
  FILE* raw = ::popen(command.c_str(), "r");
  if (raw == nullptr) return std::nullopt;
  std::string output;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), raw)) > 0)
    output.append(buffer.data(), n);
  const int status = ::pclose(raw);
  if (status != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// Each single quote inside becomes '\'' (close, escaped quote, reopen), so the path a'b comes out
// as 'a'\''b'.
std::string Quote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

namespace {

struct Segment {
  std::uint8_t marker;
  std::size_t start;    // of the 0xFF
  std::size_t payload;  // first payload byte
  std::size_t end;      // one past the segment
};

// The marker segments before the scan.
std::vector<Segment> Segments(const Bytes& jpeg) {
  std::vector<Segment> segments;
  // Starts after the two SOI bytes and goes on only while a full four-byte header fits. The length
  // counts its own two bytes but not the marker, so the next segment is at at + 2 + length.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    // end is not checked against the file's size here; MarkerPayloads checks it before copying.
    segments.push_back({marker, at, at + 4, at + 2 + length});
    at += 2 + length;
  }
  return segments;
}

}  // namespace

std::vector<Bytes> MarkerPayloads(const Bytes& jpeg, std::uint8_t marker) {
  std::vector<Bytes> payloads;
  for (const Segment& s : Segments(jpeg)) {
    if (s.marker == marker && s.end <= jpeg.size()) {
      payloads.emplace_back(jpeg.begin() + s.payload, jpeg.begin() + s.end);
    }
  }
  return payloads;
}

// Builds SOI, then the new segment, then every other walked segment in order, then everything from
// the end of the last walked segment on. The length written is the payload plus the two length
// bytes.
Bytes WithMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  const std::size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length)});
  out.insert(out.end(), payload.begin(), payload.end());
  std::size_t copied = 2;
  for (const Segment& s : Segments(jpeg)) {
    if (s.marker != marker) out.insert(out.end(), jpeg.begin() + s.start, jpeg.begin() + s.end);
    // copied also advances past removed segments, so the tail starts after all of them.
    copied = s.end;
  }
  out.insert(out.end(), jpeg.begin() + copied, jpeg.end());
  return out;
}

Bytes ExifBlock(const Bytes& jpeg) {
  const auto app1 = MarkerPayloads(jpeg, 0xE1);
  // Only the first APP1 is examined, and its payload must start with the six bytes Exif\0\0.
  if (app1.empty() || app1[0].size() < 6 ||
      std::string(app1[0].begin(), app1[0].begin() + 6) != std::string("Exif\0\0", 6)) {
    return {};
  }
  return Bytes(app1[0].begin() + 6, app1[0].end());
}

std::optional<std::filesystem::path> TestData(const std::string& relative) {
  // A file that does not exist gives none, so callers can skip instead of failing.
  const std::filesystem::path path = std::filesystem::path(SENDORA_TESTDATA_DIR) / relative;
  if (!std::filesystem::exists(path)) return std::nullopt;
  return path;
}

}  // namespace Pixova::test
