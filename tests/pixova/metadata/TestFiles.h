#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pixova::test {

using Bytes = std::vector<std::uint8_t>;

// Runs a shell command; its standard output, trailing newline removed, or none when it
// fails.
std::optional<std::string> Run(const std::string& command);

// The payloads of a JPEG file's markers of `marker` (0xE1 for APP1, ...), in order.
std::vector<Bytes> MarkerPayloads(const Bytes& jpeg, std::uint8_t marker);
// The file with every `marker` segment removed and one holding `payload` put after SOI.
Bytes WithMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload);
// The EXIF block (after "Exif\0\0") of the first APP1, empty when none.
Bytes ExifBlock(const Bytes& jpeg);

// A file of the shared sample images, or none when they are absent.
std::optional<std::filesystem::path> TestData(const std::string& relative);

}  // namespace Pixova::test
