/*
 * Runs the pixova command-line program through the shell and checks its standard output, standard
 * error, exit status and the files it leaves behind. The Pixova helper sends stderr to a file in
 * the test's temporary folder and returns it with stdout and the status. Fields parses the info
 * report into key-value pairs. Exit status 0 means success, 1 a failure with exactly one stderr
 * line, and 2 a usage error. The tests cover the info report, error messages, encoder choice by
 * extension, replacing files without loss when writes fail, flushes seen by strace, and refusal of
 * oversized frames.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/pixova/support/ImageFiles.h"

namespace {

using pixova_test::Quote;
using pixova_test::RunCommand;
using pixova_test::TestDataDir;
using pixova_test::WriteFileBytes;
using testsupport::TempFolder;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// `shellPrefix` runs first in the same shell (limits for the program).
Result Pixova(const std::string& arguments, const TempFolder& dir,
              const std::string& shellPrefix = "") {
  Result result;
  // Every call writes stderr to the same stderr.txt, replacing the previous run's, so each result
  // is read before the next call.
  const std::string err = dir.File("stderr.txt");
  // The prefix and the program share one shell command line, so ulimit, trap, umask or strace in
  // the prefix apply to the program. stdout comes back as the return value and the exit status
  // through the pointer.
  result.out = RunCommand(
      shellPrefix + Quote(pixova_test::PixovaProgram()) + " " + arguments + " 2>" + Quote(err),
      &result.status);
  const auto bytes = pixova_test::ReadFileBytes(err);
  result.err.assign(bytes.begin(), bytes.end());
  return result;
}

// Only lines containing ": " are kept, split at the first occurrence. A repeated key keeps its
// last value.
std::map<std::string, std::string> Fields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

TEST(PixovaCli, InfoPrintsOneLinePerFact) {
  TempFolder dir;
  const std::string jpeg = dir.File("a.jpg");
  // ImageMagick's built-in rose image is 70 x 46. The density set here is what info reports as
  // 150.00 dpi each way.
  ASSERT_EQ(pixova_test::Run("convert rose: -units PixelsPerInch -density 150 " + Quote(jpeg)), 0);
  const Result r = Pixova("info " + Quote(jpeg), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The output is compared whole, so this string fixes every field name, their order and the
  // two-decimal dpi format.
  EXPECT_EQ(r.out,
            "format: 1 JPEG\nwidth: 70\nheight: 46\npixel_format: Format24bppRgb\n"
            "horizontal_dpi: 150.00\nvertical_dpi: 150.00\nexif: no\niptc: no\nicc_profile: 0\n"
            "frames: 1\n");
}

TEST(PixovaCli, UnreadableFilesExitWithOneLineNamingTheException) {
  TempFolder dir;
  const std::string text = dir.File("notes.jpg");
  WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  const std::string cut = dir.File("cut.jpg");
  WriteFileBytes(cut, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'});
  struct Case {
    std::string arguments, exception;
  };
  const std::string out = Quote(dir.File("out.jpg"));
  // Files that are not pictures, and folders, get a plain "pixova:" message instead of an
  // exception name.
  const std::string notAPicture =
      "pixova: " + Quote(text) + " is not a picture in a format pixova reads\n";
  const std::string aFolder =
      "pixova: " + Quote(dir.Path().string()) + " is a folder, not a file\n";
  // Each case pairs arguments with the start of the expected stderr line, covering every command
  // on non-pictures and folders plus damaged and missing files.
  const Case cases[] = {
      {"info " + Quote(text), notAPicture},
      {"decode " + Quote(text) + " " + out, notAPicture},
      {"exif " + Quote(text), notAPicture},
      {"convert " + Quote(text) + " " + out, notAPicture},
      {"rotate " + Quote(text) + " " + out + " --code 1", notAPicture},
      {"info " + Quote(dir.Path().string()), aFolder},
      {"rotate " + Quote(dir.Path().string()) + " " + out + " --code 1", aFolder},
      {"thumbnail " + Quote(dir.Path().string()) + " " + out + " --box 50x50", aFolder},
      {"info " + Quote(cut), "MediaCorruptedException: Unable to open media due to damage."},
      {"info " + Quote(dir.File("missing.jpg")), "FileNotFoundException: "},
      {"decode " + Quote(cut) + " " + Quote(dir.File("out.pam")), "MediaCorruptedException: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Pixova(c.arguments, dir);
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can only match at the start, so this checks that the error line begins
    // with the expected text.
    EXPECT_EQ(r.err.rfind(c.exception, 0), 0u) << r.err;
    // Exactly one newline means the error fits on a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // No failed decode or conversion leaves an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.pam")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));
  // info without a file argument is a usage error, status 2.
  EXPECT_EQ(Pixova("info", dir).status, 2);
}

TEST(PixovaCli, SampleJpegsAllAnswer) {
  const std::string folder = TestDataDir("jpeg");
  if (folder.empty()) SKIP_WITHOUT_TESTDATA("jpeg");
  TempFolder dir;
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const Result r = Pixova("info " + Quote(entry.path().string()), dir);
    // A sample either reads, giving all ten info fields, or fails with status 1 and one stderr
    // line. No other outcome passes.
    if (r.status == 0) {
      EXPECT_EQ(Fields(r.out).size(), 10u) << r.out;
      ++read;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // More than 40 of the samples must read.
  EXPECT_GT(read, 40);

  struct Expected {
    const char* file;
    std::map<std::string, std::string> fields;
  };
  const Expected expected[] = {
      {"pil_sample_cmyk.jpg", {{"pixel_format", "Format32bppCmyk"}, {"exif", "yes"}}},
      {"hopper_gray.jpg", {{"pixel_format", "Format8bppGrayscale"}, {"horizontal_dpi", "96.00"}}},
      {"jfif_unit_cm.jpg", {{"horizontal_dpi", "2.54"}, {"vertical_dpi", "5.08"}}},
      {"iptc.jpg", {{"iptc", "yes"}, {"exif", "yes"}, {"horizontal_dpi", "300.00"}}},
      {"app13-multiple.jpg", {{"iptc", "yes"}, {"exif", "no"}}},
      {"icc_profile_big.jpg", {{"icc_profile", "399788"}, {"width", "425"}}},
      {"flower2.jpg", {{"icc_profile", "3144"}, {"iptc", "yes"}}},
      {"exif-200dpcm.jpg", {{"horizontal_dpi", "200.00"}}},
      {"hopper.jpg", {{"exif", "no"}, {"iptc", "no"}, {"icc_profile", "0"}}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    const Result r = Pixova("info " + Quote(folder + "/" + e.file), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto fields = Fields(r.out);
    // at throws for a missing key, so an absent field fails the test instead of being compared as
    // empty.
    for (const auto& [key, value] : e.fields) EXPECT_EQ(fields.at(key), value) << key;
  }
  // A truncated file still decodes in full size.
  const Result decode = Pixova(
      "decode " + Quote(folder + "/truncated_jpeg.jpg") + " " + Quote(dir.File("t.pam")), dir);
  EXPECT_EQ(decode.status, 0) << decode.err;
  // ReadNetpbm reads the written PAM back; width 100 is the sample's full width.
  EXPECT_EQ(pixova_test::ReadNetpbm(dir.File("t.pam")).width, 100u);
}

TEST(PixovaCli, OrientationSamplesCarryExif) {
  const std::string folder = TestDataDir("exif-orientation");
  if (folder.empty()) SKIP_WITHOUT_TESTDATA("exif-orientation");
  TempFolder dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Files other than .jpg in this folder are skipped.
    if (entry.path().extension() != ".jpg") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Result r = Pixova("info " + Quote(entry.path().string()), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto fields = Fields(r.out);
    EXPECT_EQ(fields.at("format"), "1 JPEG");
    EXPECT_EQ(fields.at("exif"), "yes");
    // Orientations 5 to 8 are stored transposed.
    const std::string name = entry.path().stem().string();
    const bool landscape = name.rfind("Landscape", 0) == 0;
    // The last character of the stem is taken as the orientation digit. A Landscape name ending in
    // 6 is landscape and transposed, so its stored width is 1200. Ending in 1, it is 1800. A
    // Portrait name ending in 6 gives 1800.
    const bool transposed = name.back() >= '5';
    EXPECT_EQ(fields.at("width"), landscape != transposed ? "1800" : "1200");
    ++files;
  }
  EXPECT_GE(files, 18);
}

}  // namespace

namespace {

TEST(PixovaCli, ConvertChoosesTheEncoderByExtension) {
  TempFolder dir;
  const std::string source = dir.File("rose.png");
  ASSERT_EQ(pixova_test::Run("convert rose: " + Quote(source)), 0);
  struct Case {
    std::string output, options;
    int status;
    // ImageMagick's format name for the file made, or the start of the error line.
    std::string expected;
  };
  // a.BMP shows that the extension match ignores case. k.pcx names a known format that cannot be
  // written, a failure with status 1. The unknown l.xyz and a quality of 101 are usage errors with
  // status 2.
  const Case cases[] = {
      {"a.bmp", "", 0, "BMP3"},
      {"a.BMP", "", 0, "BMP3"},
      {"b.png", "", 0, "PNG"},
      {"c.gif", "", 0, "GIF"},
      {"d.tif", "--compression deflate", 0, "TIFF"},
      {"e.tiff", "--compression jpeg --quality 40", 0, "TIFF"},
      {"f.wbmp", "", 0, "WBMP"},
      {"g.jpg", "--quality 90", 0, "JPEG"},
      {"h.gif", "--no-lzw", 1, "LzwException: "},
      {"i.tif", "--compression lzw --no-lzw", 1, "LzwException: "},
      {"j.bmp", "--compression packbits", 1, "CompressionTypeException: "},
      {"k.pcx", "", 1, "MediaUnsupportedException: "},
      {"l.xyz", "", 2, "pixova: no format"},
      {"m.png", "--quality 101", 2, "usage: pixova convert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + c.options);
    const std::string output = dir.File(c.output);
    const Result r =
        Pixova("convert " + Quote(source) + " " + Quote(output) + " " + c.options, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      // identify -format %m prints ImageMagick's name for the format it finds in the content, so
      // the file name alone cannot pass this.
      EXPECT_EQ(RunCommand("identify -format %m " + Quote(output)), c.expected);
    } else {
      EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << r.err;
      // A failed conversion leaves no output file.
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

}  // namespace

namespace {

// Sorting makes two listings compare equal whatever order the directory iteration returns.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every command that writes a file replaces it only once the new content is complete: a
// file size limit smaller than the result (the same failure as a full disk) leaves the
// original bit for bit and no temporary file beside it; a replacement that succeeds keeps
// the file's permissions.
TEST(PixovaCli, ReplacingAFileKeepsItWholeUntilTheNewOneIsWritten) {
  TempFolder dir;
  const std::filesystem::path work = dir.Path() / "work";
  std::filesystem::create_directory(work);
  const std::string photo = (work / "photo.jpg").string();
  const std::string patch = (work / "patch.png").string();
  // The 320x208! geometry forces that exact size, so the rotation can later be checked by its
  // swapped dimensions.
  ASSERT_EQ(pixova_test::Run("convert rose: -resize 320x208! -quality 95 " + Quote(photo)), 0);
  ASSERT_EQ(pixova_test::Run("convert rose: -resize 16x16! " + Quote(patch)), 0);
  const std::vector<std::uint8_t> original = pixova_test::ReadFileBytes(photo);
  // The photo must be larger than the file size limit set below, so that rewriting it hits the
  // limit.
  ASSERT_GT(original.size(), 8192u);
  // 0600 is not what a newly created file gets by default, so a replacement that took new-file
  // permissions would show.
  ASSERT_EQ(::chmod(photo.c_str(), 0600), 0);
  const std::vector<std::string> entries = FolderEntries(work);
  // Returns the photo's permission bits, or 0 if stat fails.
  const auto mode = [&] {
    struct stat info {};
    return ::stat(photo.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };

  // Every command names the photo as both input and output, so each one replaces the very file it
  // reads.
  const std::string commands[] = {
      "rotate " + Quote(photo) + " " + Quote(photo) + " --code 3",
      "replace " + Quote(photo) + " " + Quote(patch) + " " + Quote(photo) + " --at 16,16",
      "convert " + Quote(photo) + " " + Quote(photo) + " --quality 100",
      "thumbnail " + Quote(photo) + " " + Quote(photo) + " --box 300x200 --quality 100",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // At most 8 blocks of 512 bytes per file; with SIGXFSZ ignored the write fails (EFBIG).
    const Result r = Pixova(command, dir, "ulimit -f 8; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Exception: "), std::string::npos) << r.err;
    // After each failure the photo is byte-for-byte the original. The folder has the same entries,
    // so no temporary file is left, and the mode is still 0600.
    EXPECT_EQ(pixova_test::ReadFileBytes(photo), original);
    EXPECT_EQ(FolderEntries(work), entries);
    EXPECT_EQ(mode(), 0600u);
  }

  // Without the limit the same command replaces the file and keeps it private.
  const Result rotated = Pixova(commands[0], dir);
  EXPECT_EQ(rotated.status, 0) << rotated.err;
  EXPECT_NE(pixova_test::ReadFileBytes(photo), original);
  // A 320 x 208 photo turned by code 3 reads back as 208 x 320.
  EXPECT_EQ(RunCommand("identify -format %wx%h " + Quote(photo)), "208x320");  // turned
  EXPECT_EQ(FolderEntries(work), entries);
  EXPECT_EQ(mode(), 0600u);

  // A new file gets what the umask allows; a device is written in place, its failure told.
  const std::string fresh = (work / "fresh.jpg").string();
  const Result created =
      Pixova("rotate " + Quote(photo) + " " + Quote(fresh) + " --code 1", dir, "umask 027; ");
  EXPECT_EQ(created.status, 0) << created.err;
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // The new-file mode 0666 with umask 027 removed gives 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const Result full = Pixova("rotate " + Quote(photo) + " /dev/full --code 1", dir);
  EXPECT_EQ(full.status, 1);
  // Writing to /dev/full fails for lack of space, and the failure is reported as
  // FileWriteException at the start of stderr.
  EXPECT_EQ(full.err.rfind("FileWriteException: ", 0), 0u) << full.err;
}

// The flushes a command asks for, as strace sees them: waiting for the disk pays only where
// an existing file's content is at stake.
int Flushes(const std::string& command, const TempFolder& dir) {
  const std::string log = dir.File("strace.txt");
  // The leak checker of a sanitizer build cannot run under ptrace and would fail the traced
  // command at its exit.
  const Result r = Pixova(command, dir,
                          "strace -f -qq -E ASAN_OPTIONS=detect_leaks=0 "
                          "-e trace=fsync,fdatasync,syncfs,sync -o " +
                              Quote(log) + " ");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto bytes = pixova_test::ReadFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  int calls = 0;
  // Each "sync(" match is one traced call, since that pattern ends the names fsync, fdatasync,
  // syncfs and sync.
  for (std::size_t at = text.find("sync("); at != std::string::npos;
       at = text.find("sync(", at + 1)) {
    ++calls;
  }
  return calls;
}

TEST(PixovaCli, ANewOutputIsRenamedIntoPlaceWithoutWaitingForTheDisk) {
  TempFolder dir;
  const std::string photo = dir.File("photo.jpg");
  ASSERT_EQ(pixova_test::Run("convert rose: -quality 90 " + Quote(photo)), 0);
  struct Case {
    std::string command, output;
  };
  const Case cases[] = {
      {"decode " + Quote(photo) + " OUT", "out.pam"},
      {"thumbnail " + Quote(photo) + " OUT --box 40x40", "thumb.jpg"},
      {"convert " + Quote(photo) + " OUT", "converted.png"},
      {"rotate " + Quote(photo) + " OUT --code 1", "turned.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string out = dir.File(c.output);
    std::string command = c.command;
    // The OUT placeholder is replaced by the quoted output path.
    command.replace(command.find("OUT"), 3, Quote(out));
    // The first run creates the output, and that must need no flush at all.
    EXPECT_EQ(Flushes(command, dir), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    // The same command again replaces that file: its content and its folder entry are on
    // disk before the command ends.
    EXPECT_GE(Flushes(command, dir), 2);
  }
}

// A failed allocation is told as one, not as damage to the file.
TEST(PixovaCli, AFailedAllocationIsReportedAsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not start under an address "
                  "space limit";
#endif
  TempFolder dir;
  // A baseline JPEG that declares 16000 x 16000 pixels (under the pixel limit): turning it
  // needs its coefficients, some 770 MB, more than the address space left to it.
  const std::string large = dir.File("large.jpg");
  ASSERT_EQ(pixova_test::Run("convert rose: -resize 64x64! -quality 80 " + Quote(large)), 0);
  std::vector<std::uint8_t> bytes = pixova_test::ReadFileBytes(large);
  constexpr std::uint8_t kBaselineFrame[] = {0xFF, 0xC0};
  const auto frame =
      std::search(bytes.begin(), bytes.end(), std::begin(kBaselineFrame), std::end(kBaselineFrame));
  ASSERT_NE(frame, bytes.end());
  constexpr std::uint8_t k16000[] = {0x3E, 0x80};
  // After the two marker bytes come a two-byte length and a one-byte sample precision. So the
  // height sits at offset 5 and the width at offset 7, both big-endian.
  std::copy(std::begin(k16000), std::end(k16000), frame + 5);  // height
  std::copy(std::begin(k16000), std::end(k16000), frame + 7);  // width
  pixova_test::WriteFileBytes(large, bytes);
  const std::string out = dir.File("out.jpg");
  const Result rotated =
      Pixova("rotate " + Quote(large) + " " + Quote(out) + " --code 1", dir, "ulimit -v 1000000; ");
  EXPECT_EQ(rotated.status, 1);
  // The whole stderr is compared: one line naming MemoryException, not a media error.
  EXPECT_EQ(rotated.err, "MemoryException: Unable to commit memory.\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PixovaCli, ARunPastTheEndOfAPcxIsDamage) {
  TempFolder dir;
  const std::string pcx = pixova_test::TestDataDir("misc");
  if (pcx.empty()) SKIP_WITHOUT_TESTDATA("misc");
  const std::string out = dir.File("out.pam");
  const Result damaged =
      Pixova("decode " + Quote(pcx + "/damaged-rle-run-past-end.pcx") + " " + Quote(out), dir);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "MediaCorruptedException: Unable to open media due to damage.\n");
}

}  // namespace

namespace {

// A small JPEG whose frame header claims 65500 x 65500: its coefficients would take some
// 24 GB. Every path that reads them refuses it as decoding does, before allocating.
TEST(PixovaCli, AFrameAboveThePixelLimitIsRefusedBeforeItsCoefficientsAreRead) {
  TempFolder dir;
  const std::string bomb = dir.File("bomb.jpg");
  ASSERT_EQ(pixova_test::Run("convert rose: -resize 64x64! -quality 80 " + Quote(bomb)), 0);
  std::vector<std::uint8_t> bytes = pixova_test::ReadFileBytes(bomb);
  constexpr std::uint8_t kBaselineFrame[] = {0xFF, 0xC0};
  const auto frame =
      std::search(bytes.begin(), bytes.end(), std::begin(kBaselineFrame), std::end(kBaselineFrame));
  ASSERT_NE(frame, bytes.end());
  constexpr std::uint8_t kHuge[] = {0xFF, 0xDC};             // 65500
  std::copy(std::begin(kHuge), std::end(kHuge), frame + 5);  // height
  std::copy(std::begin(kHuge), std::end(kHuge), frame + 7);  // width
  // The same offsets as in the allocation test set the height and width of the baseline frame.
  pixova_test::WriteFileBytes(bomb, bytes);
  const std::string patch = dir.File("patch.png");
  ASSERT_EQ(pixova_test::Run("convert rose: -resize 16x16! " + Quote(patch)), 0);
  const std::string out = dir.File("out.jpg");

  struct Case {
    std::string command;
    int status;
  };
  // The three commands that read the coefficients fail with status 1. The thumbnail succeeds with
  // an icon written as JPEG.
  const Case cases[] = {
      {"rotate " + Quote(bomb) + " " + Quote(out) + " --code 3", 1},
      {"replace " + Quote(bomb) + " " + Quote(patch) + " " + Quote(out) + " --at 0,0", 1},
      {"decode " + Quote(bomb) + " " + Quote(out), 1},
      // A picture that cannot be read gets its icon as the thumbnail.
      {"thumbnail " + Quote(bomb) + " " + Quote(out) + " --box 100x100 --fit ActualSize --angle 90",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Result r = Pixova(c.command, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(RunCommand("identify -format %m " + Quote(out)), "JPEG");
      continue;
    }
    // The error line begins with the frame's declared size, and no output file is created.
    EXPECT_EQ(r.err.rfind("OverflowException: The frame of 65500 x 65500 pixels", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
