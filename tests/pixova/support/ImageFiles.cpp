/*
 * Helpers for the imaging tests: reading and writing whole files, draining a stream, and parsing
 * Netpbm files. ReadNetpbm tokenizes the text header, then scales every sample to 8 bits, so
 * decodes from different writers compare directly. The shared test data is located from build-time
 * directory macros and an environment variable.
 */
#include "tests/pixova/support/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/com/Stream.h"

namespace pixova_test {

bool HaveTool(const std::string& name) {
  // This is testsupport's Run, whose result is compared with 0. The shell's "command -v" succeeds
  // only when the name resolves.
  return Run("command -v " + Quote(name)) == 0;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> StreamBytes(com::IStream& stream) {
  // The stream is rewound first, so its current position does not matter.
  stream.Seek(0, com::SeekOrigin::Begin, nullptr);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t done = 0;
  // Reading stops on a failed read or on one that returns no bytes.
  while (com::Succeeded(stream.Read(buffer, sizeof buffer, &done)) && done > 0) {
    bytes.insert(bytes.end(), buffer, buffer + done);
  }
  return bytes;
}

Netpbm ReadNetpbm(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  Netpbm image;
  std::size_t at = 0;
  // Skips '#' comments to the end of their line. A word ends at the first whitespace after it, and
  // only that one character is consumed, so after the last header value `at` points at the first
  // sample byte.
  const auto token = [&]() {
    std::string word;
    while (at < bytes.size()) {
      const char c = static_cast<char>(bytes[at]);
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
        if (!word.empty()) return word;
      } else {
        word += c;
        ++at;
      }
    }
    return word;
  };
  const std::string magic = token();
  std::uint32_t maxval = 0;
  if (magic == "P5" || magic == "P6") {
    image.depth = magic == "P5" ? 1 : 3;
    image.width = static_cast<std::uint32_t>(std::stoul(token()));
    image.height = static_cast<std::uint32_t>(std::stoul(token()));
    maxval = static_cast<std::uint32_t>(std::stoul(token()));
  } else if (magic == "P7") {
    // Stops at ENDHDR, or at the end of the file when a token comes back empty.
    for (std::string key = token(); key != "ENDHDR" && !key.empty(); key = token()) {
      if (key == "WIDTH") image.width = static_cast<std::uint32_t>(std::stoul(token()));
      if (key == "HEIGHT") image.height = static_cast<std::uint32_t>(std::stoul(token()));
      if (key == "DEPTH") image.depth = static_cast<std::uint32_t>(std::stoul(token()));
      if (key == "MAXVAL") maxval = static_cast<std::uint32_t>(std::stoul(token()));
      // The tuple type's value is read and ignored; only DEPTH sets the sample count.
      if (key == "TUPLTYPE") token();
    }
  } else {
    ADD_FAILURE() << path << ": not a Netpbm file";
    return image;
  }
  // A maxval above 255 means two bytes a sample, most significant first; every sample is
  // brought to 0..255 with rounding, so readers compare 8-bit pictures whatever the writer chose
  // (ImageMagick writes 16-bit files from 16-bit work unless told -depth 8).
  if (maxval == 0 || maxval > 65535) {
    ADD_FAILURE() << path << ": MAXVAL " << maxval;
    return image;
  }
  image.maxval = maxval;
  const std::size_t bytesPerSample = maxval > 255 ? 2 : 1;
  const std::size_t samples = std::size_t{image.width} * image.height * image.depth;
  EXPECT_EQ(bytes.size() - at, samples * bytesPerSample) << path;
  // Short data leaves pixels empty. Extra data only fails the expectation above and is otherwise
  // ignored.
  if (bytes.size() - at < samples * bytesPerSample) return image;
  image.pixels.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint8_t* sample = bytes.data() + at + i * bytesPerSample;
    // Two-byte samples are big-endian.
    const std::uint32_t value = bytesPerSample == 2 ? (sample[0] << 8 | sample[1]) : sample[0];
    // Rounds to the nearest value: 32768 at maxval 65535 gives (8,355,840 + 32,767) / 65,535 =
    // 128. The product stays below 2^32.
    image.pixels[i] = static_cast<std::uint8_t>((value * 255 + maxval / 2) / maxval);
  }
  return image;
}

std::string TestDataDir(const std::string& folder) {
  const std::filesystem::path path = std::filesystem::path(SENDORA_TESTDATA_DIR) / folder;
  // A missing folder gives an empty string, which TestData treats as absent data.
  return std::filesystem::is_directory(path) ? path.string() : std::string();
}

bool TestDataRequired() {
  const char* required = std::getenv("SENDORA_REQUIRE_TESTDATA");
  // The variable counts as set only when it is non-empty and not "0".
  return required && *required && std::string(required) != "0";
}

std::string PixovaProgram() {
  return std::string(SENDORA_BINARY_DIR) + "/apps/pixova/pixova";
}

}  // namespace pixova_test
