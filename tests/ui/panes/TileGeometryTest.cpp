#include <gtest/gtest.h>

#include "ui/panes/GridGeometry.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/TileGeometry.h"

namespace ui {
namespace {

struct TileCase {
  const char* title;
  int size;
  bool names;
  bool descriptions;
  int formats;
  QSize tile;
  QRect nameLine;
  QRect descriptionLine;
  QRect meter;
};

TEST(TileGeometry, PartsLieWhereTheTileRulesPutThem) {
  const TileCase cases[] = {
      {"names and descriptions",
       100,
       true,
       true,
       0,
       {110, 160},
       {5, 110, 100, 20},
       {10, 135, 90, 20},
       {}},
      {"picture only", 96, false, false, 0, {106, 106}, {}, {}, {}},
      {"descriptions without names", 100, false, true, 0, {110, 140}, {}, {10, 115, 90, 20}, {}},
      // Three meter bars fit the picture: 7 x 3 + 3 pixels high.
      {"meter of three formats",
       100,
       true,
       false,
       3,
       {110, 130},
       {5, 110, 100, 20},
       {},
       {87, 10, 13, 24}},
      // Sixty bars reach below the picture: the tile grows to the meter's bottom, 7n + 13.
      {"meter taller than the picture", 50, false, false, 60, {60, 433}, {}, {}, {37, 10, 13, 423}},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.title);
    const TileGeometry tile = TileGeometry::Make(c.size, c.names, c.descriptions, c.formats);
    EXPECT_EQ(tile.size, c.tile);
    EXPECT_EQ(tile.picture, QRect(5, 5, c.size, c.size));
    EXPECT_EQ(tile.nameLine, c.nameLine);
    EXPECT_EQ(tile.descriptionLine, c.descriptionLine);
    EXPECT_EQ(tile.meter, c.meter);
    EXPECT_EQ(tile.checkBox, QRect(10, 10, 13, 13));
    EXPECT_EQ(tile.rotateLeft, QRect(10, c.size - 16, 16, 16));
    EXPECT_EQ(tile.rotateRight, QRect(c.size - 16, c.size - 16, 16, 16));
  }
}

TEST(GridGeometry, ColumnsRowsAndContent) {
  // floor((500 - 10) / (120 + 10)) = 3.
  const GridGeometry grid(500, QSize(120, 160), 10, 10, 7);
  EXPECT_EQ(grid.Columns(), 3);
  EXPECT_EQ(grid.Rows(), 3);
  EXPECT_EQ(grid.TileRect(4), QRect(140, 180, 120, 160));
  EXPECT_EQ(grid.ContentHeight(), 10 + 3 * 170);
  EXPECT_EQ(grid.LineStep(), (10 + 3 * 170) / 3);
  EXPECT_EQ(grid.TileAt(QPoint(145, 185)), 4);
  EXPECT_EQ(grid.TileAt(QPoint(135, 185)), -1);  // in the gap
  EXPECT_EQ(grid.TileAt(QPoint(400, 360)), -1);  // past the last tile
  // Narrower than one tile still shows one column; an empty grid is 1 pixel high.
  EXPECT_EQ(GridGeometry(50, QSize(120, 160), 10, 10, 3).Columns(), 1);
  EXPECT_EQ(GridGeometry(500, QSize(120, 160), 10, 10, 0).ContentHeight(), 10);
}

TEST(GridGeometry, ArrowKeysMoveWithinTheGrid) {
  const GridGeometry grid(500, QSize(120, 160), 10, 10, 7);  // rows 0-2, 1-5 and 6
  struct Step {
    int from;
    GridGeometry::Move move;
    int to;
  };
  using M = GridGeometry::Move;
  const Step steps[] = {
      {6, M::Right, 5},  // the last tile steps to the end of the row above
      {5, M::Right, 5}, {3, M::Left, 3}, {4, M::Left, 3},  {4, M::Up, 1},
      {1, M::Up, 1},    {4, M::Down, 6},  // the row below is shorter: its last tile
      {3, M::Down, 6},  {6, M::Down, 6}, {0, M::Right, 1},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(grid.Moved(step.from, step.move), step.to)
        << "from " << step.from << " move " << static_cast<int>(step.move);
  }
  // A single row: Right at its end stays.
  EXPECT_EQ(GridGeometry(500, QSize(120, 160), 10, 10, 3).Moved(2, M::Right), 2);
}

TEST(SizeText, WholeKilobytesRoundedAndNeverZeroForAFileWithBytes) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1536, "2 kb"}, {1, "1 kb"},    {0, "0 kb"},
      {511, "1 kb"},  {1535, "1 kb"}, {5ull * 1024 * 1024 * 1024 + 10, "5242880 kb"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes, "kb"), text) << bytes;
}

}  // namespace
}  // namespace ui
