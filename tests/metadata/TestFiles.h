#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pixova::test {

using Bytes = std::vector<std::uint8_t>;

// A folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// Runs a shell command; its standard output, trailing newline removed, or none when it
// fails.
std::optional<std::string> Run(const std::string& command);
std::string Quote(const std::filesystem::path& path);

// The payloads of a JPEG file's markers of `marker` (0xE1 for APP1, ...), in order.
std::vector<Bytes> MarkerPayloads(const Bytes& jpeg, std::uint8_t marker);
// The file with every `marker` segment removed and one holding `payload` put after SOI.
Bytes WithMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload);
// The EXIF block (after "Exif\0\0") of the first APP1, empty when none.
Bytes ExifBlock(const Bytes& jpeg);

// The folder of the shared sample images, or none when it is absent.
std::optional<std::filesystem::path> TestData(const std::string& relative);

}  // namespace Pixova::test
