/*
 * Implements the convert subcommand: it reads one picture and writes its frame in the format named
 * by the output's extension, optionally carrying the EXIF block along. All options are parsed
 * before the input is opened, and a malformed or unknown option prints the usage with status 2.
 * Compression, quality and EXIF are set on the writer as items before the frame item.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/Common/Library.h"
#include "pixova/metadata/FrameCompression.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/Unicode.h"

namespace pixova_cli {
namespace {

constexpr const char* kUsage =
    "usage: pixova convert IN OUT [--compression none|rle|packbits|deflate|lzw|jpeg|lossless]\n"
    "                      [--quality 0-100] [--copy-exif] [--no-lzw]\n"
    "       the output's extension chooses the format: bmp, png, gif, tif, wbmp, jpg, webp\n"
    "       (WebP: lossy at --quality, 75 unless given, or --compression lossless)\n";

// Matches the option name exactly and case-sensitively. An unknown name leaves `compression`
// untouched and returns false.
bool ParseCompression(std::string_view text, std::int32_t& compression) {
  constexpr std::pair<std::string_view, Pixova::FrameCompressionType> kNames[] = {
      {"none", Pixova::FrameCompressionNone},         {"rle", Pixova::FrameCompressionRle},
      {"packbits", Pixova::FrameCompressionPackBits}, {"deflate", Pixova::FrameCompressionDeflate},
      {"lzw", Pixova::FrameCompressionLzw},           {"jpeg", Pixova::FrameCompressionJpeg},
      {"lossless", Pixova::FrameCompressionLossless}};
  for (const auto& [name, code] : kNames) {
    if (text == name) {
      compression = code;
      return true;
    }
  }
  return false;
}

// Lower-cases the text byte by byte and converts it to UTF-16 for the format lookup, so "OUT.PNG"
// selects the same format as "out.png".
std::u16string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return com::Utf8ToUtf16(lower);
}

}  // namespace

int RunConvert(std::span<const std::string_view> args) {
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string input(args[0]);
  const std::string output(args[1]);
  // -1 means the option was not given. Each value is passed to the writer only when it is 0 or
  // more.
  std::int32_t compression = -1;
  std::int32_t quality = -1;
  bool copyExif = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string_view option = args[i];
    const bool hasValue = i + 1 < args.size();
    // A missing or unrecognised compression name matches none of the later branches and ends in
    // the final else, which prints the usage.
    if (option == "--compression" && hasValue && ParseCompression(args[i + 1], compression)) {
      ++i;
    } else if (option == "--quality" && hasValue) {
      const std::string_view text = args[++i];
      // The whole text must be a number from 0 to 100. "75" passes, "75%" fails the end check and
      // "101" fails the range check.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), quality);
      if (error != std::errc() || end != text.data() + text.size() || quality < 0 ||
          quality > 100) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else if (option == "--copy-exif") {
      copyExif = true;
    } else if (option == "--no-lzw") {
      // This takes effect as soon as it is parsed, before the remaining options have been checked.
      Pixova::SetLzwEnabled(false);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const Pixova::FileFormat format = Pixova::FileFormatFromExtension(LowerCase(output));
  if (format == Pixova::FileFormatUnknown) {
    std::fprintf(stderr, "pixova: no format for the extension of '%s'\n", output.c_str());
    return 2;
  }

  const std::unique_ptr<Pixova::MetaData> in = OpenInput(input);
  Pixova::MetaDataItem frame(Pixova::ItemFrame);
  in->GetItem(frame);
  Pixova::MetaDataItem exif(Pixova::ItemExif);
  // If EXIF was requested but the input has none, the item is cleared so that nothing is written.
  if (copyExif && !in->GetItem(exif)) exif.Clear();

  const std::unique_ptr<Pixova::MetaData> out =
      Pixova::MetaData::CreateWrite(format, output.c_str());
  if (compression >= 0) {
    Pixova::MetaDataItem item(Pixova::ItemFrameCompression);
    item.Set(std::int64_t{compression});
    out->SetItem(item);
  }
  if (quality >= 0) {
    Pixova::MetaDataItem item(Pixova::ItemQuality);
    item.Set(std::int64_t{quality});
    out->SetItem(item);
  }
  // The settings and the EXIF block are set before the frame item.
  if (copyExif && !exif.IsEmpty()) out->SetItem(exif);
  out->SetItem(frame);
  out->Detach();
  return 0;
}

}  // namespace pixova_cli
