/*
 * Helpers for the metadata tests. Run wraps a shell command and trims its output. Segments walks a
 * JPEG's marker segments from just after SOI up to the first SOS or EOI. MarkerPayloads,
 * WithMarker and ExifBlock are all built on that walk. TestData finds a file of the shared
 * samples.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include "tests/pixova/support/ImageFiles.h"

#include <string>

namespace Pixova::test {

std::optional<std::string> Run(const std::string& command) {
  int status = -1;
  std::string output = pixova_test::RunCommand(command, &status);
  // On any nonzero exit status the output is discarded.
  if (status != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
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
  // Starts at 2 to skip the SOI marker; the first two bytes are not checked.
  std::size_t at = 2;
  // The walk also stops at the first byte that is not 0xFF, or when fewer than four bytes remain
  // for marker and length.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    // The big-endian length counts its own two bytes but not the marker. A length of 16 gives an
    // 18-byte segment with a 14-byte payload.
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    // end can pass the file's size when the file is truncated; callers check this before slicing.
    segments.push_back({marker, at, at + 4, at + 2 + length});
    at += 2 + length;
  }
  return segments;
}

}  // namespace

std::vector<Bytes> MarkerPayloads(const Bytes& jpeg, std::uint8_t marker) {
  std::vector<Bytes> payloads;
  for (const Segment& s : Segments(jpeg)) {
    // A segment that runs past the end of the data is skipped.
    if (s.marker == marker && s.end <= jpeg.size()) {
      payloads.emplace_back(jpeg.begin() + s.payload, jpeg.begin() + s.end);
    }
  }
  return payloads;
}

Bytes WithMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
  Bytes out;
  out.reserve(jpeg.size() + payload.size() + 4);
  out.assign(jpeg.begin(), jpeg.begin() + 2);
  const std::size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length)});
  out.insert(out.end(), payload.begin(), payload.end());
  // Starting at 2 means a file with no parsed segments keeps everything after SOI.
  std::size_t copied = 2;
  for (const Segment& s : Segments(jpeg)) {
    if (s.marker != marker) out.insert(out.end(), jpeg.begin() + s.start, jpeg.begin() + s.end);
    copied = s.end;
  }
  // Whatever follows the last parsed segment, starting with SOS, is copied unchanged.
  out.insert(out.end(), jpeg.begin() + copied, jpeg.end());
  return out;
}

Bytes ExifBlock(const Bytes& jpeg) {
  const auto app1 = MarkerPayloads(jpeg, 0xE1);
  if (app1.empty() || app1[0].size() < 6 ||
      std::string(app1[0].begin(), app1[0].begin() + 6) != std::string("Exif\0\0", 6)) {
    return {};
  }
  return Bytes(app1[0].begin() + 6, app1[0].end());
}

std::optional<std::filesystem::path> TestData(const std::string& relative) {
  const std::string root = pixova_test::TestDataDir(".");
  const std::filesystem::path path = std::filesystem::path(root) / relative;
  if (root.empty() || !std::filesystem::exists(path)) {
    // Callers go on without the sample; where the data is required its absence is a failure.
    if (pixova_test::TestDataRequired()) ADD_FAILURE() << "shared test data missing: " << relative;
    return std::nullopt;
  }
  return path;
}

}  // namespace Pixova::test
