#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "tests/ui/panes/PaneFixture.h"
#include "ui/panes/TileGeometry.h"
#include "ui/panes/TilePainter.h"
#include "ui/panes/TileTexts.h"

namespace panes_test {
namespace {

// The tile painter alone, painting into an image as the grid paints into its view: the
// image shows the pane's background first, then one tile at an offset.
class TilePainterTest : public PaneFixture {
 protected:
  TilePainterTest() {
    probe.Set(u"UseSystemColors", false);
    probe.Set(u"ShowDescriptions", true);
    probe.Set(u"PaneBackgroundColor", u"#ffffff");
    probe.Set(u"PreviewThumbnailActiveColor", u"#aa0000");
    probe.Set(u"PreviewThumbnailInactiveColor", u"#123456");
    probe.Set(u"PreviewThumbnailActiveSelectionColor", u"#102030");
    probe.Set(u"PreviewThumbnailInactiveSelectionColor", u"#405060");
    probe.Set(u"IncorrectFileActiveUnselectedTextColor", u"#00aa00");
    probe.Set(u"IncorrectFileInactiveUnselectedTextColor", u"#00aa00");
  }

  QImage Paint(selection::PaneItem& item, const ui::TileState& state) {
    const ui::PaneSettings& settings = *style.Current();
    geometry = ui::TileGeometry::Make(settings.previewSize, settings.showFileNames,
                                      settings.showDescriptions, 0);
    QImage image(geometry.size + QSize(2 * kOffset, 2 * kOffset), QImage::Format_RGB32);
    image.fill(settings.paneBackground);
    QPainter painter(&image);
    const ui::TilePainter tiles(settings, geometry, List().Limits(), widget, texts);
    tiles.Paint(painter, QPoint(kOffset, kOffset), item, state);
    return image;
  }
  // A point of the tile, in the image.
  static QPoint At(QPoint inTile) { return inTile + QPoint(kOffset, kOffset); }
  // How many pixels of `line` are green, whole or blended into the white background by the
  // text's smoothing.
  static int GreenPixels(const QImage& image, const QRect& line) {
    constexpr int kClearlyGreen = 40;
    int count = 0;
    for (int y = line.top(); y <= line.bottom(); ++y) {
      for (int x = line.left(); x <= line.right(); ++x) {
        const QColor pixel = image.pixelColor(At(QPoint(x, y)));
        count += pixel.green() - std::max(pixel.red(), pixel.blue()) > kClearlyGreen;
      }
    }
    return count;
  }

  static constexpr int kOffset = 7;
  QWidget widget;
  ui::TileTexts texts;
  ui::TileGeometry geometry;
};

struct StateCase {
  const char* title;
  ui::TileState state;
  QColor ring;   // between the picture and the frame
  QColor frame;  // the frame's outer line
};

TEST_F(TilePainterTest, TheTileStatesColourTheRingTheFrameAndTheNameLine) {
  const QColor white(Qt::white);
  const StateCase cases[] = {
      {"unselected", {}, white, QColor(0x12, 0x34, 0x56)},
      {"under the mouse", {.hot = true}, white, QColor(0xaa, 0, 0)},
      {"selected in a focused grid",
       {.selected = true, .gridFocused = true},
       QColor(0x10, 0x20, 0x30),
       QColor(0x12, 0x34, 0x56)},
      {"selected in a grid without focus",
       {.selected = true},
       QColor(0x40, 0x50, 0x60),
       QColor(0x12, 0x34, 0x56)},
  };
  selection::PaneItem item(Picture("shore.jpg", 40, 30));
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.title);
    const QImage image = Paint(item, c.state);
    const QRect& picture = geometry.picture;
    EXPECT_EQ(image.pixelColor(At(picture.topLeft() - QPoint(2, 2))), c.ring);
    EXPECT_EQ(image.pixelColor(At(picture.topLeft() - QPoint(4, 4))), c.frame);
    // The name line takes the selection's colour; its ends show no text.
    EXPECT_EQ(image.pixelColor(At(geometry.nameLine.topLeft())), c.ring);
    // Nothing is drawn outside the tile.
    EXPECT_EQ(image.pixelColor(kOffset - 1, kOffset - 1), white);
    EXPECT_EQ(image.pixelColor(image.width() - kOffset, image.height() - kOffset), white);
  }
}

TEST_F(TilePainterTest, ABrokenLimitIsWrittenInTheIncorrectFilesColourOnceTheSizeIsKnown) {
  probe.Set(u"MaxFileSize", 1);  // kilobytes
  selection::PaneItem item(TextFile("large.txt", 4096));
  // Until the size has loaded the tile offers the description instead.
  EXPECT_EQ(GreenPixels(Paint(item, {}), geometry.descriptionLine), 0);
  ASSERT_TRUE(item.Record().HasFileFacts());
  item.SetDetailState(selection::kFileFacts, selection::DetailState::Done);
  EXPECT_GT(GreenPixels(Paint(item, {}), geometry.descriptionLine), 40);
}

}  // namespace
}  // namespace panes_test
