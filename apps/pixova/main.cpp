/*
 * Lists the pixova subcommands with the usage summaries printed for them and hands the table to
 * the shared command-line runner. Each summary string keeps its own spacing, because continuation
 * lines are indented by hand to line up with the descriptions.
 */
#include "apps/common/CommandLine.h"
#include "apps/pixova/Commands.h"

namespace {

using command_line::Command;

// Each summary starts with the command's arguments; its description follows them, or the
// next line at column 23.
constexpr Command kCommands[] = {
    {"info", "FILE            print the image's format, size and metadata", pixova_cli::RunInfo},
    {"decode",
     "FILE OUT.pam [FRAME]\n"
     "                       decode a frame (the first unless given; PSD layers are frames 1\n"
     "                       and up) to a PAM file (RGB_ALPHA)",
     pixova_cli::RunDecode},
    {"thumbnail",
     "FILE OUT.jpg [--box WxH] [--fit Fit|Width|Height|Icon|ActualSize] [--quality Q]\n"
     "                       [--angle 0|90|180|270] [--background COLOR] [--copy-exif]\n"
     "                       make the upload thumbnail of a file as a JPEG",
     pixova_cli::RunThumbnail},
    {"rotate", "IN.jpg OUT.jpg --code N  turn or flip a JPEG without re-encoding (codes 0-7)",
     pixova_cli::RunRotate},
    {"exif", "FILE [NAME]...  print EXIF fields as NAME=value", pixova_cli::RunExif},
    {"replace",
     "IN.jpg PATCH OUT.jpg --at X,Y  put a picture into a JPEG at X,Y (moved up and\n"
     "                       left to the sampling grid) without re-encoding the rest",
     pixova_cli::RunReplace},
    {"convert",
     "IN OUT [--compression none|rle|packbits|deflate|lzw|jpeg] [--quality Q]\n"
     "                       [--copy-exif] [--no-lzw]\n"
     "                       write the first frame in the format of OUT's extension",
     pixova_cli::RunConvert},
};

}  // namespace

// The command-line front of the imaging library.
int main(int argc, char** argv) {
  // Every command runs through ReportFailures, so a thrown failure becomes one line and status 1,
  // while the status a command returns, such as 2 for usage errors, passes through.
  return command_line::Run({"pixova", kCommands, 0, pixova_cli::ReportFailures}, argc, argv);
}
