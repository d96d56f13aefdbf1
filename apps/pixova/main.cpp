#include <cstdio>
#include <string_view>
#include <vector>

#include "apps/pixova/Commands.h"
#include "pixova/Common/Library.h"

namespace {

using pixova_cli::Command;

constexpr Command kCommands[] = {
    {"info", "info FILE            print the image's format, size and metadata",
     pixova_cli::RunInfo},
    {"decode",
     "decode FILE OUT.pam [FRAME]\n"
     "                       decode a frame (the first unless given; PSD layers are frames 1\n"
     "                       and up) to a PAM file (RGB_ALPHA)",
     pixova_cli::RunDecode},
    {"thumbnail",
     "thumbnail FILE OUT.jpg [--box WxH] [--fit Fit|Width|Height|Icon|ActualSize] [--quality Q]\n"
     "                       [--angle 0|90|180|270] [--background COLOR] [--copy-exif]\n"
     "                       make the upload thumbnail of a file as a JPEG",
     pixova_cli::RunThumbnail},
    {"rotate",
     "rotate IN.jpg OUT.jpg --code N  turn or flip a JPEG without re-encoding (codes 0-7)",
     pixova_cli::RunRotate},
    {"exif", "exif FILE [NAME]...  print EXIF fields as NAME=value", pixova_cli::RunExif},
    {"replace",
     "replace IN.jpg PATCH OUT.jpg --at X,Y  put a picture into a JPEG at X,Y (moved up and\n"
     "                       left to the sampling grid) without re-encoding the rest",
     pixova_cli::RunReplace},
    {"convert",
     "convert IN OUT [--compression none|rle|packbits|deflate|lzw|jpeg] [--quality Q]\n"
     "                       [--copy-exif] [--no-lzw]\n"
     "                       write the first frame in the format of OUT's extension",
     pixova_cli::RunConvert},
};

int Usage(std::FILE* out) {
  std::fprintf(out, "usage: pixova COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& command : kCommands) {
    std::fprintf(out, "  %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
  }
  return out == stderr ? 2 : 0;
}

}  // namespace

// The command-line front of the imaging library.
int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(stdout);
  std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const auto& command : kCommands) {
    if (command.name == name) {
      Pixova::LibraryScope library;
      return pixova_cli::ReportFailures(command.run, args);
    }
  }
  std::fprintf(stderr, "pixova: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
