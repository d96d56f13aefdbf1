/*
 * Checks the pixova decoder against fixed sets of sample images in three ways. Each kSampleCases
 * entry becomes one parameterised case: SamplePath finds the file and the whole ReferenceCase goes
 * to ExpectSameAsReference. Each kFailureCases entry runs the pixova program as a subprocess and
 * expects exit status 1, the named text on standard error and no output file. The
 * kHostileDecodable files only have to end with status 0 or 1. CaseName builds the gtest name for
 * both parameterised suites, and a sample that cannot be found leads to the test-data skip instead
 * of a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/pixova/codecs/ReferenceDecode.h"
#include "tests/pixova/support/ImageFiles.h"

namespace {

using pixova_test::Opacity;
using pixova_test::PixovaProgram;
using pixova_test::Quote;
using pixova_test::ReferenceCase;
using pixova_test::RunCommand;
using pixova_test::TestDataDir;

// One sample that must be refused: where it lives, the text expected on standard error, and the
// frame index handed to the decode command.
struct FailureCase {
  // Subfolder name given to TestDataDir, such as "pngsuite", "bmpsuite/b" or "misc"; it also opens
  // the case name built by CaseName.
  const char* folder;
  // Bare file name, joined to the folder's directory by SamplePath.
  const char* file;
  // Text searched for anywhere in the captured standard error. It is either an exception name such
  // as "MediaCorruptedException" or the kNotAPicture message, and a substring match is enough.
  const char* exception;
  // The frame decoded (a PSD's layers are frames 1 and up).
  int frame = 0;
};

// Sample files that decode, with the tolerance against the reference decode and what the format
// says of their opacity. 16-bit samples may differ by one in the last bit of rounding; 5- and
// 6-bit BMP channels by 7, which the library's expansion leaves in the low bits. None of these
// BMPs has an alpha mask (the fourth byte of their 32-bit pixels is not alpha), so all are opaque;
// the transparent colour of gray and RGB PNGs is not used.
const ReferenceCase kSampleCases[] = {
    {"pngsuite", "basi0g01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi0g02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basi4a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basi4a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basi6a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basi6a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basn0g01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn0g02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "basn4a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basn4a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basn6a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "basn6a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgai4a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgai4a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgan6a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgan6a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgbn4a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bggn4a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgwn6a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "bgyn6a16.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "ccwn2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ccwn3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cdfn2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cdhn2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cdsn2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cdun2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ch1n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ch2n3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cm0n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cm7n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cm9n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs3n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs3n3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs5n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs5n3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs8n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cs8n3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ct0n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ct1n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cten0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ctfn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ctgn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "cthn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ctjn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ctzn0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "exif2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f00n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f00n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f01n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f01n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f02n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f02n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f03n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f03n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f04n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f04n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "f99n0g04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g03n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g03n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g03n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g04n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g04n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g04n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g05n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g05n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g05n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g07n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g07n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g07n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g10n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g10n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g10n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g25n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g25n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "g25n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi1n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi1n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi2n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi2n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi4n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi4n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi9n0g16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "oi9n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "pp0n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "pp0n6a08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "ps1n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ps1n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ps2n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "ps2n2c16.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s01i3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s01n3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s02i3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s02n3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s03i3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s03n3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s04i3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s04n3p01.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s05i3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s05n3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s06i3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s06n3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s07i3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s07n3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s08i3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s08n3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s09i3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s09n3p02.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s32i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s32n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s33i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s33n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s34i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s34n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s35i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s35n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s36i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s36n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s37i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s37n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s38i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s38n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s39i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s39n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s40i3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "s40n3p04.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "tbbn0g04.png", 1, Opacity::kNotChecked, false},
    {"pngsuite", "tbbn2c16.png", 1, Opacity::kNotChecked, false},
    {"pngsuite", "tbbn3p08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "tbgn2c16.png", 1, Opacity::kNotChecked, false},
    {"pngsuite", "tbgn3p08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "tbrn2c08.png", 1, Opacity::kNotChecked, false},
    {"pngsuite", "tbwn0g16.png", 1, Opacity::kNotChecked, false},
    {"pngsuite", "tbwn3p08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "tbyn3p08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "tm3n3p02.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "tp0n0g08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "tp0n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "tp0n3p08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "tp1n3p08.png", 1, Opacity::kFromFile, false},
    {"pngsuite", "z00n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "z03n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "z06n2c08.png", 1, Opacity::kOpaque, false},
    {"pngsuite", "z09n2c08.png", 1, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal1.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal1bg.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal1wb.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal4.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal4gs.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal4rle.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8-0.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8gs.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8nonsquare.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8os2.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8rle.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8topdown.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8v4.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8v5.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8w124.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8w125.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "pal8w126.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb16-565.bmp", 7, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb16-565pal.bmp", 7, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb16.bmp", 7, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb16bfdef.bmp", 7, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb24.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb24pal.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb32.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb32bf.bmp", 0, Opacity::kOpaque, false},
    {"bmpsuite/g", "rgb32bfdef.bmp", 0, Opacity::kOpaque, false},
    {"misc", "12in16bit.tif", 1, Opacity::kOpaque, false},
    {"misc", "16_bit_noise.tif", 1, Opacity::kOpaque, false},
    {"misc", "16bit.MM.cropped.tif", 1, Opacity::kOpaque, false},
    {"misc", "16bit.MM.deflate.tif", 1, Opacity::kOpaque, false},
    {"misc", "16bit.cropped.tif", 1, Opacity::kOpaque, false},
    {"misc", "16bit.deflate.tif", 1, Opacity::kOpaque, false},
    {"misc", "16bit.r.tif", 1, Opacity::kOpaque, false},
    {"misc", "background_outside_palette.gif", 1, Opacity::kOpaque, false},
    {"misc", "chi.gif", 1, Opacity::kFromFile, false},
    {"misc", "child_ifd.tiff", 1, Opacity::kOpaque, false},
    {"misc", "child_ifd_jpeg.tiff", 1, Opacity::kOpaque, false},
    {"misc", "cmx3g8_wv_1998.260_0745_mcidas.tiff", 1, Opacity::kOpaque, false},
    {"misc", "comment_after_last_frame.gif", 1, Opacity::kOpaque, false},
    {"misc", "comment_after_only_frame.gif", 1, Opacity::kOpaque, false},
    {"misc", "compression.tif", 1, Opacity::kOpaque, false},
    {"misc", "copyleft.tiff", 1, Opacity::kOpaque, false},
    {"misc", "decompression_bomb_extents.gif", 1, Opacity::kOpaque, false},
    {"misc", "different_transparency.gif", 1, Opacity::kFromFile, false},
    {"misc", "dispose_bgnd.gif", 1, Opacity::kOpaque, false},
    {"misc", "dispose_bgnd_rgba.gif", 1, Opacity::kFromFile, false},
    {"misc", "dispose_bgnd_transparency.gif", 1, Opacity::kFromFile, false},
    {"misc", "dispose_none.gif", 1, Opacity::kOpaque, false},
    {"misc", "dispose_none_load_end.gif", 1, Opacity::kFromFile, false},
    {"misc", "dispose_prev.gif", 1, Opacity::kOpaque, false},
    {"misc", "dispose_prev_first_frame.gif", 1, Opacity::kFromFile, false},
    {"misc", "duplicate_frame.gif", 1, Opacity::kOpaque, false},
    {"misc", "duplicate_number_of_loops.gif", 1, Opacity::kOpaque, false},
    {"misc", "first_frame_transparency.gif", 1, Opacity::kFromFile, false},
    {"misc", "five_channels.psd", 1, Opacity::kFromFile, true},
    {"misc", "g4-fillorder-test.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4-multi.tiff", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_1.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_2.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_3.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_4.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_5.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_6.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_7.tif", 1, Opacity::kOpaque, false},
    {"misc", "g4_orientation_8.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper.gif", 1, Opacity::kOpaque, false},
    {"misc", "hopper.iccprofile.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper.iccprofile_binary.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper.psd", 1, Opacity::kFromFile, false},
    {"misc", "hopper.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_bigtiff.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_float_dpi_2.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_float_dpi_3.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_float_dpi_None.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_g4.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_g4_500.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_gray_4bpp.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_jpg.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_lzma.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_lzw.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_merged.psd", 1, Opacity::kFromFile, false},
    {"misc", "hopper_resized.gif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_webp.tif", 1, Opacity::kOpaque, false},
    {"misc", "hopper_zero_comment_subblocks.gif", 1, Opacity::kOpaque, false},
    {"misc", "ifd_tag_type.tiff", 1, Opacity::kOpaque, false},
    {"misc", "imagedraw_polygon_width_I.tiff", 1, Opacity::kOpaque, false},
    {"misc", "imagedraw_rectangle_I.tiff", 1, Opacity::kOpaque, false},
    {"misc", "iss634.gif", 1, Opacity::kFromFile, false},
    {"misc", "issue_2278.tif", 1, Opacity::kOpaque, false},
    {"misc", "issue_2811.gif", 1, Opacity::kFromFile, false},
    {"misc", "missing_background.gif", 1, Opacity::kFromFile, false},
    {"misc", "multipage-lastframe.tif", 1, Opacity::kOpaque, false},
    {"misc", "multipage-mmap.tiff", 1, Opacity::kOpaque, false},
    {"misc", "multipage.tiff", 1, Opacity::kOpaque, false},
    {"misc", "multipage_multiple_frame_loop.tiff", 1, Opacity::kOpaque, false},
    {"misc", "multipage_out_of_order.tiff", 1, Opacity::kOpaque, false},
    {"misc", "multipage_single_frame_loop.tiff", 1, Opacity::kOpaque, false},
    {"misc", "multiple_comments.gif", 1, Opacity::kOpaque, false},
    {"misc", "negative_layer_count.psd", 1, Opacity::kFromFile, false},
    {"misc", "negative_top_left_layer.psd", 1, Opacity::kFromFile, false},
    {"misc", "no_palette.gif", 1, Opacity::kOpaque, false},
    {"misc", "no_palette_after_rgb.gif", 1, Opacity::kOpaque, false},
    {"misc", "no_palette_with_background.gif", 1, Opacity::kOpaque, false},
    {"misc", "no_palette_with_transparency.gif", 1, Opacity::kFromFile, false},
    {"misc", "no_palette_with_transparency_after_rgb.gif", 1, Opacity::kFromFile, false},
    {"misc", "no_rows_per_strip.tif", 1, Opacity::kOpaque, false},
    {"misc", "odd_stride.pcx", 1, Opacity::kOpaque, false},
    {"misc", "pil184.pcx", 0, Opacity::kOpaque, false, true},
    {"misc", "old-style-jpeg-compression-no-samplesperpixel.tif", 1, Opacity::kOpaque, false},
    {"misc", "old-style-jpeg-compression.tif", 1, Opacity::kOpaque, false},
    {"misc", "p_4_planes.pcx", 1, Opacity::kOpaque, false},
    {"misc", "palette_not_needed_for_second_frame.gif", 1, Opacity::kOpaque, false},
    {"misc", "pil136.tiff", 1, Opacity::kFromFile, false},
    {"misc", "pil168.tif", 1, Opacity::kOpaque, false},
    {"misc", "pport_g4.tif", 1, Opacity::kOpaque, false},
    {"misc", "psd-oob-write-overflow.psd", 1, Opacity::kFromFile, false},
    {"misc", "psd-oob-write-x.psd", 1, Opacity::kFromFile, false},
    {"misc", "psd-oob-write-y.psd", 1, Opacity::kFromFile, false},
    {"misc", "psd-oob-write.psd", 1, Opacity::kFromFile, false},
    {"misc", "rdf.tif", 1, Opacity::kFromFile, false},
    {"misc", "rgba.psd", 1, Opacity::kFromFile, false},
    {"misc", "second_frame_comment.gif", 1, Opacity::kOpaque, false},
    {"misc", "test.colors.gif", 1, Opacity::kOpaque, false},
    {"misc", "test_extents.gif", 1, Opacity::kOpaque, false},
    {"misc", "test_extents_transparency.gif", 1, Opacity::kFromFile, false},
    {"misc", "text_mono.gif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_16bit_RGB.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_16bit_RGBa.tiff", 1, Opacity::kFromFile, false},
    {"misc", "tiff_adobe_deflate.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_cmyk_16l_jpeg.tif", 1, Opacity::kOpaque, true},
    {"misc", "tiff_strip_cmyk_jpeg.tif", 1, Opacity::kOpaque, true},
    {"misc", "tiff_strip_planar_16bit_RGB.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_planar_16bit_RGBa.tiff", 1, Opacity::kFromFile, false},
    {"misc", "tiff_strip_planar_lzw.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_planar_raw.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_planar_raw_with_overviews.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_raw.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_ycbcr_jpeg_1x1_sampling.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_strip_ycbcr_jpeg_2x2_sampling.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_planar_16bit_RGB.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_planar_16bit_RGBa.tiff", 1, Opacity::kFromFile, false},
    {"misc", "tiff_tiled_planar_lzw.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_planar_raw.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_raw.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_ycbcr_jpeg_1x1_sampling.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_tiled_ycbcr_jpeg_2x2_sampling.tif", 1, Opacity::kOpaque, false},
    {"misc", "tiff_wrong_bits_per_sample.tiff", 1, Opacity::kFromFile, false},
    {"misc", "tiff_wrong_bits_per_sample_2.tiff", 1, Opacity::kOpaque, false},
    {"misc", "tiff_wrong_bits_per_sample_3.tiff", 1, Opacity::kFromFile, false},
    {"misc", "timeout-dedc7a4ebd856d79b4359bbcc79e8ef231ce38f6.psd", 1, Opacity::kFromFile, false},
    {"misc", "total-pages-zero.tif", 1, Opacity::kOpaque, false},
    {"misc", "transparent.gif", 1, Opacity::kFromFile, false},
    {"misc", "transparent_dispose.gif", 1, Opacity::kFromFile, false},
    {"misc", "uint16_1_4660.tif", 1, Opacity::kOpaque, false},
    // Photoshop layers.
    {"misc", "five_channels.psd", 0, Opacity::kFromFile, true, false, 1},
    {"misc", "five_channels.psd", 0, Opacity::kFromFile, true, false, 2},
    {"misc", "hopper.psd", 0, Opacity::kFromFile, false, false, 1},
    {"misc", "hopper.psd", 0, Opacity::kFromFile, false, false, 2},
    {"misc", "hopper_merged.psd", 0, Opacity::kFromFile, false, false, 1},
    {"misc", "negative_layer_count.psd", 0, Opacity::kFromFile, false, false, 1},
    {"misc", "negative_layer_count.psd", 0, Opacity::kFromFile, false, false, 2},
    {"misc", "negative_top_left_layer.psd", 0, Opacity::kFromFile, false, false, 1},
    {"misc", "psd-oob-write.psd", 0, Opacity::kFromFile, false, false, 1},
    {"misc", "psd-oob-write.psd", 0, Opacity::kFromFile, false, false, 2},
};

// What the program says of a file whose signature no decoder recognises.
constexpr const char* kNotAPicture = "is not a picture in a format pixova reads";

// Sample files that must end with status 1 and the named exception.
const FailureCase kFailureCases[] = {
    {"pngsuite", "xc1n0g08.png", "MediaCorruptedException"},
    {"pngsuite", "xc9n2c08.png", "MediaCorruptedException"},
    {"pngsuite", "xcrn0g04.png", "MediaCorruptedException"},
    {"pngsuite", "xcsn0g01.png", "MediaCorruptedException"},
    {"pngsuite", "xd0n2c08.png", "MediaCorruptedException"},
    {"pngsuite", "xd3n2c08.png", "MediaCorruptedException"},
    {"pngsuite", "xd9n2c08.png", "MediaCorruptedException"},
    {"pngsuite", "xdtn0g01.png", "MediaCorruptedException"},
    {"pngsuite", "xhdn0g08.png", "MediaCorruptedException"},
    {"pngsuite", "xlfn0g04.png", "MediaCorruptedException"},
    {"pngsuite", "xs1n0g01.png", kNotAPicture},
    {"pngsuite", "xs2n0g01.png", kNotAPicture},
    {"pngsuite", "xs4n0g01.png", kNotAPicture},
    {"pngsuite", "xs7n0g01.png", "MediaCorruptedException"},
    {"bmpsuite/b", "badbitcount.bmp", "UnsupportedPixelFormatException"},
    {"bmpsuite/b", "badbitssize.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "baddens1.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "baddens2.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badfilesize.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badheadersize.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badpalettesize.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badplanes.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrle.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrle4.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrle4bis.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrle4ter.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrlebis.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badrleter.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "badwidth.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "pal8badindex.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "reallybig.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "rgb16-880.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "rletopdown.bmp", "MediaCorruptedException"},
    {"bmpsuite/b", "shortfile.bmp", "MediaCorruptedException"},
    {"misc", "01r_00.pcx", "MediaCorruptedException"},
    {"misc", "10ct_32bit_128.tiff", "UnsupportedPixelFormatException"},
    {"misc", "12bit.cropped.tif", "UnsupportedPixelFormatException"},
    {"misc", "16_bit_binary_pgm.tiff", "UnsupportedPixelFormatException"},
    {"misc", "16bit.s.tif", "UnsupportedPixelFormatException"},
    {"misc", "8bit.s.tif", "UnsupportedPixelFormatException"},
    {"misc", "combined_larger_than_size.psd", "MediaCorruptedException"},
    {"misc", "crash-0c7e0e8e11ce787078f00b5b0ca409a167f070e0.tif", "MediaCorruptedException"},
    {"misc", "crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif", "MediaCorruptedException"},
    {"misc", "crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif", "MediaCorruptedException"},
    {"misc", "crash-1185209cf7655b5aed8ae5e77784dfdd18ab59e9.tif", "MediaCorruptedException"},
    {"misc", "crash-2020-10-test.tif", "MediaCorruptedException"},
    {"misc", "crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif", "MediaCorruptedException"},
    {"misc", "crash-4f085cc12ece8cde18758d42608bed6a2a2cfb1c.tif", "MediaCorruptedException"},
    {"misc", "crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif", "MediaCorruptedException"},
    {"misc", "crash-86214e58da443d2b80820cff9677a38a33dcbbca.tif", "MediaCorruptedException"},
    {"misc", "crash-f46f5b2f43c370fe65706c11449f567ecc345e74.tif", "MediaCorruptedException"},
    {"misc", "decompression_bomb.gif", "MediaCorruptedException"},
    {"misc", "hopper.Lab.tif", "UnsupportedPixelFormatException"},
    {"misc", "hopper_unknown_pixel_mode.tif", "UnsupportedPixelFormatException"},
    {"misc", "lab-green.tif", "UnsupportedPixelFormatException"},
    {"misc", "lab-red.tif", "UnsupportedPixelFormatException"},
    {"misc", "lab.tif", "UnsupportedPixelFormatException"},
    {"misc", "libtiff_segfault.tif", "UnsupportedPixelFormatException"},
    {"misc", "oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", "MediaCorruptedException"},
    {"misc", "ossfuzz-4836216264589312.pcx", kNotAPicture},
    {"misc", "seek_too_large.tif", "MediaCorruptedException"},
    {"misc", "separate_planar_extra_samples.tiff", "UnsupportedPixelFormatException"},
    {"misc", "timeout-1ee28a249896e05b83840ae8140622de8e648ba9.psd", "MediaCorruptedException"},
    {"misc", "timeout-598843abc37fc080ec36a2699ebbd44f795d3a6f.psd", "MediaCorruptedException"},
    {"misc", "timeout-c8efc3fded6426986ba867a399791bae544f59bc.psd", "MediaCorruptedException"},
    {"misc", "zero_width.gif", "MediaCorruptedException"},
    // Photoshop layers: Deflate-compressed channels, channels beyond the layer data.
    {"misc", "rgba.psd", "CompressionTypeException", 1},
    {"misc", "psd-oob-write-overflow.psd", "MediaCorruptedException", 2},
    {"misc", "psd-oob-write-x.psd", "MediaCorruptedException", 2},
    {"misc", "psd-oob-write-y.psd", "MediaCorruptedException", 2},
};

// Damaged sample files the reference cannot read but this decoder gets a picture from:
// any clean outcome will do.
const char* const kHostileDecodable[] = {
    "crash-0da013a13571cc8eb457a39fee8db18f8a3c7127.tif",
    "crash-74d2a78403a5a59db1fb0a2b8735ac068a75f6e3.tif",
    "tiff_overflow_rows_per_strip.tif",
    "tiff_tiled_cmyk_jpeg.tif",
};

// Builds a gtest parameter name from folder, file and frame. For "bmpsuite/g", "pal8-0.bmp", frame
// 0, the joined text "bmpsuite/g_pal8-0.bmp" becomes "bmpsuite_g_pal8_0_bmp". For "misc",
// "hopper.psd", frame 2, the result is "misc_hopper_psd_frame2".
std::string CaseName(const char* folder, const char* file, int frame) {
  std::string name = std::string(folder) + "_" + file;
  // Frame 0 adds nothing, so a file's merged-picture case keeps the plain name and its layer cases
  // gain "_frame1" or "_frame2". gtest rejects two cases with the same name in one instantiation,
  // and several PSD files appear in the table more than once.
  if (frame != 0) name += "_frame" + std::to_string(frame);
  // gtest accepts only letters, digits and underscores in parameter names, so every other
  // character, including '/', '.' and '-', becomes '_'.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

// Returns the full path of a sample. The result is an empty string when TestDataDir gives no
// directory for the folder or when the file is not there, and both tests treat empty as missing
// test data.
std::string SamplePath(const char* folder, const char* file) {
  // TestDataDir resolves the folder name to a directory; an empty result is handled as test data
  // that is not installed.
  const std::string dir = TestDataDir(folder);
  // Stopping here avoids joining an empty directory into "/file", a path at the filesystem root.
  if (dir.empty()) return {};
  // Joined with '/': folder "pngsuite" and file "basn0g01.png" give "<dir>/basn0g01.png".
  const std::string path = dir + "/" + file;
  // Existence is checked here, so an absent file becomes a skip in the tests rather than a failed
  // decode or a missing-file error from the program.
  return std::filesystem::exists(path) ? path : std::string();
}

// Parameterised over ReferenceCase. The fixture adds no state, and each case takes everything it
// needs from its table entry.
class SampleDecodeTest : public ::testing::TestWithParam<ReferenceCase> {};

// Compares the decoded picture of one kSampleCases entry with the reference decode. The entry
// carries the tolerance, the opacity expectation and the frame that ExpectSameAsReference applies.
TEST_P(SampleDecodeTest, EqualsTheReferenceDecode) {
  const ReferenceCase& c = GetParam();
  const std::string path = SamplePath(c.folder, c.file);
  // Without the sample, the case goes to the test-data skip, naming folder and file so the missing
  // path shows in the report.
  if (path.empty()) SKIP_WITHOUT_TESTDATA(std::string(c.folder) + "/" + c.file);
  pixova_test::ExpectSameAsReference(path, c);
}

// Cases are named by CaseName. Some PSD files appear once with no layer number and again with a
// trailing 1 or 2, and the "_frameN" suffix keeps those names distinct within the suite.
INSTANTIATE_TEST_SUITE_P(Samples, SampleDecodeTest, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) {
                           return CaseName(info.param.folder, info.param.file, info.param.frame);
                         });

// Parameterised over FailureCase; like SampleDecodeTest, it holds no state of its own.
class SampleFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Runs the command-line program on a sample that must be refused. It checks the exit status, the
// expected text on standard error, and that no output file was left behind.
TEST_P(SampleFailureTest, EndsWithStatusOneAndTheException) {
  const FailureCase& c = GetParam();
  const std::string path = SamplePath(c.folder, c.file);
  if (path.empty()) SKIP_WITHOUT_TESTDATA(std::string(c.folder) + "/" + c.file);
  // The output path is placed inside a TempFolder constructed in this case's own scope, so the
  // existence check at the end concerns this run's output path only.
  testsupport::TempFolder dir;
  // Starts at 0, a value the status check below rejects, so the check passes only if the run
  // reports 1.
  int status = 0;
  // The shell applies redirections left to right: 2>&1 first sends standard error to the captured
  // stream, then >/dev/null discards standard output. So errors holds only what the program wrote
  // to standard error. The frame is always passed: 0 for most entries, 1 or 2 for PSD layers.
  const std::string errors =
      RunCommand(PixovaProgram() + " decode " + Quote(path) + " " + Quote(dir.File("out.pam")) +
                     " " + std::to_string(c.frame) + " 2>&1 >/dev/null",
                 &status);
  // The captured text is streamed with each failure, so the program's own message explains an
  // unexpected status.
  EXPECT_EQ(status, 1) << errors;
  // A substring search, because the exception name or the kNotAPicture text may sit inside a
  // longer message.
  EXPECT_NE(errors.find(c.exception), std::string::npos) << errors;
  // A refused decode must not leave a partial or empty out.pam behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.pam")));
}

// Same naming as the decode suite; the PSD layer entries of kFailureCases get their "_frame1" or
// "_frame2" suffix here too.
INSTANTIATE_TEST_SUITE_P(Samples, SampleFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) {
                           return CaseName(info.param.folder, info.param.file, info.param.frame);
                         });

// Runs damaged files that may or may not yield a picture. A success (0) or the refusal status (1)
// passes, and any other status fails with the file name, status and standard error.
TEST(HostileSamples, EndCleanlyEvenWhereAPictureRemains) {
  // One test covers every file in kHostileDecodable, so each failure message carries the file name
  // to tell which one went wrong.
  for (const char* file : kHostileDecodable) {
    const std::string path = SamplePath("misc", file);
    // The reported path is "misc/" plus the file, matching the folder SamplePath searched.
    if (path.empty()) SKIP_WITHOUT_TESTDATA(std::string("misc/") + file);
    // A TempFolder is constructed afresh on each iteration of the loop, so each file's run gets
    // its own output location.
    testsupport::TempFolder dir;
    int status = 0;
    // Unlike the failure cases, no frame argument is passed, so the command runs with just the
    // input and output paths. As above, only standard error is captured.
    const std::string errors = RunCommand(PixovaProgram() + " decode " + Quote(path) + " " +
                                              Quote(dir.File("out.pam")) + " 2>&1 >/dev/null",
                                          &status);
    // Both 0 and 1 count as a normal end, because the decoder may either produce a picture or
    // refuse the file; only the way the run ends is checked.
    EXPECT_TRUE(status == 0 || status == 1) << file << ": " << status << " " << errors;
  }
}

}  // namespace
