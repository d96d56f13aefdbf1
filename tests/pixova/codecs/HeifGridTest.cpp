#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/MetaData.h"
#include "tests/pixova/codecs/GridHeif.h"
#include "tests/pixova/codecs/ReferenceDecode.h"
#include "tests/pixova/support/ImageFiles.h"

// Grid HEIC files as phones store their photos: tiles coded alone (by heif-enc here) and put
// together by a `grid` item that may turn and mirror the whole.

namespace {

using pixova_test::Quote;

constexpr std::uint32_t kTile = 64;

struct GridCase {
  const char* name;
  pixova_test::GridLayout layout;
};

// Three by two tiles of 64 x 64 on a canvas of 170 x 100, which cuts the last column to 42
// pixels and the last row to 36.
const GridCase kGridCases[] = {
    {"CanvasCutsTheLastTiles", {3, 2, 170, 100, 0, -1}},
    {"TurnedAQuarter", {3, 2, 170, 100, 1, -1}},
    {"TurnedThreeQuartersAndMirroredLeftToRight", {3, 2, 170, 100, 3, 1}},
    {"TurnedHalfAndMirroredTopToBottom", {3, 2, 170, 100, 2, 0}},
    {"OneTile", {1, 1, 50, 40, 1, -1}},
};

class HeifGridTest : public ::testing::TestWithParam<GridCase> {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"convert", "heif-enc", "heif-convert"}) {
      if (!pixova_test::HaveTool(tool)) GTEST_SKIP() << tool << " makes the fixtures";
    }
  }

  int Shell(const std::string& command,
            std::initializer_list<std::pair<std::string_view, std::string>> words) {
    const std::string line = testsupport::WithWords(command, words);
    return pixova_test::Run("bash -c " + Quote("set -o pipefail; " + line));
  }

  Pixova::LibraryScope library_;
  testsupport::TempFolder dir_;
};

TEST_P(HeifGridTest, IsItsTilesPutTogetherCutTurnedAndMirrored) {
  const pixova_test::GridLayout& layout = GetParam().layout;
  const std::uint32_t tiles = layout.columns * layout.rows;
  // A picture of whole tiles, cut into them row by row, each coded alone as tileN.heic.
  ASSERT_EQ(Shell("cd DIR && convert rose: -resize SIZE! -crop 64x64 +repage tile%d.png && "
                  "for t in tile*.png; do heif-enc -q 85 $t -o ${t%.png}.heic; done",
                  {{"DIR", dir_.Path().string()},
                   {"SIZE", std::to_string(layout.columns * kTile) + "x" +
                                std::to_string(layout.rows * kTile)}}),
            0);
  std::vector<pixova_test::CodedPicture> coded;
  for (std::uint32_t tile = 0; tile < tiles; ++tile) {
    coded.push_back(pixova_test::ReadCodedPicture(
        pixova_test::ReadFileBytes(dir_.File("tile" + std::to_string(tile) + ".heic"))));
  }
  const std::string grid = dir_.File("grid.heic");
  pixova_test::WriteFileBytes(grid, pixova_test::WriteGridHeif(coded, layout));

  // The rule: each tile's own decode, side by side, the canvas cut from the top left, turned
  // counter-clockwise (ImageMagick turns clockwise), then mirrored.
  std::string assemble =
      "cd \"$(dirname IN)\" && for t in tile*.heic; do heif-convert $t $t.png; done && convert";
  for (std::uint32_t row = 0; row < layout.rows; ++row) {
    assemble += " \\(";
    for (std::uint32_t column = 0; column < layout.columns; ++column) {
      assemble += " tile" + std::to_string(row * layout.columns + column) + ".heic.png";
    }
    assemble += " +append \\)";
  }
  assemble += " -append -crop " + std::to_string(layout.width) + "x" +
              std::to_string(layout.height) + "+0+0 +repage";
  if (layout.quarterTurns != 0) {
    assemble += " -rotate " + std::to_string(360 - 90 * layout.quarterTurns);
  }
  if (layout.mirrorAxis == 1) assemble += " -flop";
  if (layout.mirrorAxis == 0) assemble += " -flip";
  assemble += " -depth 8 pam:OUT";
  const pixova_test::ReferenceCase rule{"grid", GetParam().name, 0, pixova_test::Opacity::kOpaque,
                                        false,  false,           0, assemble.c_str()};
  pixova_test::ExpectSameAsReference(grid, rule);

  // libheif puts the grid together the same way.
  const pixova_test::ReferenceCase libheif{
      "grid", GetParam().name, 0, pixova_test::Opacity::kOpaque,
      false,  false,           0, "heif-convert IN OUT.png && convert OUT.png -depth 8 pam:OUT"};
  pixova_test::ExpectSameAsReference(grid, libheif);
}

TEST_F(HeifGridTest, ACanvasOtherThanItsHeaderIsRefusedBeforeItIsDecoded) {
  // One tile of 64 x 64 on canvases the header (the grid's `ispe`) does not state: the canvas
  // decides what a decode allocates, so it is checked when the file is opened.
  ASSERT_EQ(
      Shell("cd DIR && convert rose: -resize 64x64! tile.png && heif-enc tile.png -o tile.heic",
            {{"DIR", dir_.Path().string()}}),
      0);
  const std::vector<pixova_test::CodedPicture> tile = {
      pixova_test::ReadCodedPicture(pixova_test::ReadFileBytes(dir_.File("tile.heic")))};
  struct Case {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    bool overflow;
  };
  const Case cases[] = {
      // 400 megapixels, above the default limit; stated as 64 x 64.
      {"beyond the pixel limit", 20000, 20000, true},
      {"within the limit", 60, 50, false},
  };
  for (const Case& c : cases) {
    const std::string grid = dir_.File("grid.heic");
    pixova_test::WriteFileBytes(
        grid, pixova_test::WriteGridHeif(tile, {1, 1, c.width, c.height, 0, -1, 64, 64}));
    if (c.overflow) {
      EXPECT_THROW(Pixova::MetaData::CreateRead(grid.c_str()), Pixova::OverflowException) << c.name;
    } else {
      EXPECT_THROW(Pixova::MetaData::CreateRead(grid.c_str()), Pixova::MediaCorruptedException)
          << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, HeifGridTest, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
