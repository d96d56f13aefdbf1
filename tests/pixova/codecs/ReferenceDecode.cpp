/*
 * Compares one frame that the pixova program decodes to a PAM file against a reference decode. The
 * reference comes from ImageMagick's convert, from pcxtoppm piped into convert, or from a case's
 * own command. The reference is widened to RGBA by ToRgba so the comparison can run byte by byte.
 * Alpha bytes are compared only for kFromFile; for kOpaque, any non-255 alpha that pixova outputs
 * fails the test.
 */
#include "tests/pixova/codecs/ReferenceDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/pixova/support/ImageFiles.h"

namespace pixova_test {

namespace {

// ImageMagick writes gray and opaque pictures with fewer channels.
Netpbm ToRgba(const Netpbm& image) {
  if (image.depth == 4) return image;
  Netpbm rgba = image;
  rgba.depth = 4;
  rgba.pixels.clear();
  // A trailing partial pixel is dropped.
  for (std::size_t i = 0; i + image.depth <= image.pixels.size(); i += image.depth) {
    const std::uint8_t* p = image.pixels.data() + i;
    // Depth 1 is gray, 2 is gray plus alpha, and 3 is RGB; for example, gray-alpha (90, 40)
    // becomes (90, 90, 90, 40).
    const bool gray = image.depth <= 2;
    const bool alpha = image.depth == 2;
    rgba.pixels.insert(rgba.pixels.end(), {p[0], gray ? p[0] : p[1], gray ? p[0] : p[2],
                                           alpha ? p[1] : std::uint8_t{255}});
  }
  return rgba;
}

}  // namespace

void ExpectSameAsReference(const std::string& path, const ReferenceCase& c) {
  testsupport::TempFolder dir;
  const std::string ours = dir.File("ours.pam");
  const std::string theirs = dir.File("theirs.pam");
  int status = 0;
  // The redirection order keeps stderr for the failure message and discards stdout.
  const std::string errors =
      RunCommand(PixovaProgram() + " decode " + Quote(path) + " " + Quote(ours) + " " +
                     std::to_string(c.frame) + " 2>&1 >/dev/null",
                 &status);
  ASSERT_EQ(status, 0) << path << ": " << errors;
  const std::string source = c.netpbmReference
                                 ? "pcxtoppm " + Quote(path) + " | convert ppm:-"
                                 : "convert " + Quote(path + "[" + std::to_string(c.frame) + "]");
  std::string reference = source + (c.referenceToRgb ? " -colorspace sRGB" : "") +
                          " -depth 8 -alpha on " + Quote("pam:" + theirs);
  if (c.referenceCommand) {
    reference = testsupport::WithWords(c.referenceCommand, {{"IN", path}, {"OUT", theirs}});
  }
  ASSERT_EQ(Run("bash -c " + Quote("set -o pipefail; " + reference)), 0) << reference;
  const Netpbm a = ReadNetpbm(ours);
  const Netpbm b = ToRgba(ReadNetpbm(theirs));
  ASSERT_EQ(a.width, b.width) << path;
  ASSERT_EQ(a.height, b.height) << path;
  ASSERT_EQ(a.depth, 4u) << path;
  ASSERT_EQ(a.maxval, 255u) << path;
  constexpr std::size_t kAlpha = 3;
  int worst = 0;
  std::size_t worstAt = 0;
  // Holding pixels.size() means no translucent pixel was found.
  std::size_t firstTranslucent = a.pixels.size();
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    if (i % 4 == kAlpha) {
      if (c.opacity == Opacity::kOpaque && a.pixels[i] != 255 &&
          firstTranslucent == a.pixels.size()) {
        firstTranslucent = i;
      }
      // For kOpaque and kNotChecked, alpha is left out of the tolerance.
      if (c.opacity != Opacity::kFromFile) continue;
    }
    const int difference = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    if (difference > worst) {
      worst = difference;
      worstAt = i;
    }
  }
  // Here worstAt / 4 is the pixel index; x is that index mod width and y is that index divided by
  // width.
  EXPECT_LE(worst, c.tolerance) << path << ": pixel " << worstAt / 4 % a.width << ","
                                << worstAt / 4 / a.width << " channel " << worstAt % 4;
  EXPECT_EQ(firstTranslucent, a.pixels.size())
      << path << ": the format stores no alpha, yet pixel " << firstTranslucent / 4 % a.width << ","
      << firstTranslucent / 4 / a.width << " has alpha " << int{a.pixels[firstTranslucent]};
}

}  // namespace pixova_test
