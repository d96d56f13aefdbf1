/*
 * Implements pixova thumbnail. It parses the options into a ThumbnailRequest, asks the thumbnailer
 * for a JPEG stream for the file, copies that stream into the output file and prints the resulting
 * size. Options follow the two fixed arguments in any order. Each option except --copy-exif takes
 * the next argument as its value, and the first bad option stops the command with the usage text
 * and status 2.
 */
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/stream/FileStream.h"
#include "platform/shell/Pidl.h"
#include "thumbnails/Thumbnailer.h"

namespace pixova_cli {
namespace {

constexpr const char* kUsage =
    "usage: pixova thumbnail FILE OUT.jpg [--box "
    "WxH] [--fit Fit|Width|Height|Icon|ActualSize]\n"
    "                        [--angle 0|90|180|270] "
    "[--quality 0-100] [--background "
    "RRGGBB|white|black]\n"
    "                        [--copy-exif]\n";

// The whole text must be a decimal number that fits: trailing characters and overflow fail, and so
// does empty text, which from_chars reports as invalid_argument.
bool ParseInt(std::string_view text, std::int32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Splits at the first lowercase 'x', and both sides must be positive, so "320x240" gives 320 by
// 240 while "320X240" and "0x100" fail.
bool ParseBox(std::string_view text, thumbnails::ImageSize& box) {
  const std::size_t x = text.find('x');
  return x != std::string_view::npos && ParseInt(text.substr(0, x), box.width) &&
         ParseInt(text.substr(x + 1), box.height) && box.width > 0 && box.height > 0;
}

bool ParseAngle(std::string_view text, std::int32_t& angle) {
  return ParseInt(text, angle) && (angle == 0 || angle == 90 || angle == 180 || angle == 270);
}

bool ParseQuality(std::string_view text, std::int32_t& quality) {
  return ParseInt(text, quality) && quality >= 0 && quality <= 100;
}

// The loop starts at 1, so "Off" at index 0 is never accepted, and the mode is the position in
// kNames: Fit is 1, ActualSize is 5.
bool ParseFit(std::string_view text, std::int32_t& mode) {
  constexpr std::string_view kNames[] = {"Off", "Fit", "Width", "Height", "Icon", "ActualSize"};
  for (std::int32_t i = 1; i < 6; ++i) {
    if (text == kNames[i]) {
      mode = i;
      return true;
    }
  }
  return false;
}

// "RRGGBB" to the 0x00BBGGRR colour value.
bool ParseColour(std::string_view text, std::uint32_t& colour) {
  if (text == "white") text = "FFFFFF";
  if (text == "black") text = "000000";
  // The named colours and an optional leading '#' are handled first, so the length test counts
  // only the six hex digits.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
  if (text.size() != 6 || error != std::errc() || end != text.data() + text.size()) return false;
  // The outer bytes are swapped: "FF8000" reads as 0xFF8000, red 0xFF goes to the low byte and
  // blue 0x00 to the third, giving 0x0080FF.
  colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

}  // namespace

int RunThumbnail(std::span<const std::string_view> args) {
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  thumbnails::ThumbnailRequest request;
  request.fitMode = thumbnails::FitModeFit;
  request.box = {160, 160};
  request.jpegQuality = 75;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string_view option = args[i];
    // An option in the last position has no value; only --copy-exif may stand there.
    const bool hasValue = i + 1 < args.size();
    bool valid = true;
    if (option == "--copy-exif") {
      request.keepExif = true;
    } else if (!hasValue) {
      valid = false;
    } else if (option == "--box") {
      valid = ParseBox(args[++i], request.box);
    } else if (option == "--fit") {
      valid = ParseFit(args[++i], request.fitMode);
    } else if (option == "--angle") {
      valid = ParseAngle(args[++i], request.angle);
    } else if (option == "--quality") {
      valid = ParseQuality(args[++i], request.jpegQuality);
    } else if (option == "--background") {
      valid = ParseColour(args[++i], request.background);
    } else {
      valid = false;
    }
    if (!valid) {
      std::fprintf(stderr, "pixova thumbnail: bad option '%.*s'\n%s",
                   static_cast<int>(option.size()), option.data(), kUsage);
      return 2;
    }
  }

  // Folders are refused before the path is handed to the shell item and the thumbnailer.
  RefuseFolder(std::string(args[0]));
  const shell::Pidl item = shell::Pidl::FromPath(std::string(args[0]));
  const auto [jpeg, result] =
      thumbnails::Thumbnailer::GetThumbnailForEverythingAsStream(item, request);

  const std::string output(args[1]);
  const auto file = Pixova::FileStream::Create(output.c_str(), Pixova::FileStream::kWriteFlags);
  try {
    std::vector<std::uint8_t> buffer(1 << 16);
    std::size_t done = 0;
    // Copies in 64 KiB pieces until a read returns nothing; a failed read also ends the copy,
    // while a failed or short write raises FileWriteException.
    while (com::Succeeded(jpeg->Read(buffer.data(), buffer.size(), &done)) && done > 0) {
      std::size_t written = 0;
      if (com::Failed(file->Write(buffer.data(), done, &written)) || written != done) {
        Pixova::Raise(Pixova::FileWriteException());
      }
    }
  } catch (...) {
    file->Discard();
    throw;
  }
  file->Close();
  std::printf("%d x %d\n", result.width, result.height);
  return 0;
}

}  // namespace pixova_cli
