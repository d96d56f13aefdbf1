/*
 * Drives thumbnail and details panes that the fixture builds, with settings written through probe,
 * and checks what they draw and how they select, check and sort. The constructor fixes a 100-pixel
 * preview area with 10 pixels between tiles, so every tile position and pixel offset below follows
 * from those numbers. Pictures are made on disk by the fixture, then either added to an upload
 * pane with AddFiles or inserted into a folder pane as navigation would. Tests that sample pixels
 * first wait until no preview is still loading.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "control/ControlEvents.h"
#include "tests/panes/PaneFixture.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/PaneSettings.h"
#include "ui/panes/ThumbnailGrid.h"
#include "upload/testing/Receiver.h"

namespace panes_test {
namespace {

using selection::DetailState;
using selection::PaneItem;
using ui::PaneHolder;
using Kind = UploadList::PaneKind;

// The flag set that every upload pane in these tests is made with.
constexpr std::uint32_t kUploadFlags = PaneHolder::kDropTarget | PaneHolder::kLimitCheck |
                                       PaneHolder::kEditingKeys | PaneHolder::kUploadPane;
// Check marks give each folder tile the box that the check box and radio button tests click and
// grab.
constexpr std::uint32_t kTwoPanesFolderFlags = PaneHolder::kCheckMarks | PaneHolder::kDragSource;

// Resampling a flat picture may move a channel by a step or two.
bool Near(const QColor& a, const QColor& b) {
  // Alpha is ignored, and each colour channel may differ by at most 2 either way, so 253 matches
  // 255 but 252 does not.
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

class PanesTest : public PaneFixture {
 protected:
  // Every test starts from these three settings. Some tests change others before making their
  // pane, and some change them afterwards.
  PanesTest() {
    probe.Set(u"PreviewThumbnailSize", 100);
    probe.Set(u"ThumbnailHorizontalSpacing", 10);
    probe.Set(u"ThumbnailVerticalSpacing", 10);
  }

  // Pumps until no item's preview is Waiting or Running. Any other state counts as finished, so
  // the tests still check pixels to see the picture itself.
  bool PreviewsLoaded(PaneHolder& pane) {
    return Pump([&] {
      for (const auto& item : pane.GetPane().Items()) {
        const DetailState state = item->GetDetailState(selection::kPreview);
        if (state == DetailState::Waiting || state == DetailState::Running) return false;
      }
      return true;
    });
  }
  // Files put into the folder pane as navigation would.
  void FillFolderPane(PaneHolder& pane, const std::vector<fs::path>& files) {
    // Each file is inserted with its directory flag. ItemsChanged comes once, after the loop, so
    // the pane takes in all the items together.
    for (const auto& file : files) {
      List().InsertIntoPane(Kind::Folder, std::make_shared<PaneItem>(file, fs::is_directory(file)),
                            true);
    }
    pane.ItemsChanged();
  }
  QPoint TileOrigin(PaneHolder& pane, int index) {
    // The tile's corner in viewport coordinates, the frame that Pixel and the mouse events use.
    // With 10-pixel spacing, tile 0 is at (10, 10).
    return pane.Grid()->TileViewportRect(index).topLeft();
  }
  QColor Pixel(PaneHolder& pane, QPoint point) { return PixelOf(*pane.Grid()->viewport(), point); }
  // Indices come in pane order, so they can be compared with sorted vectors.
  std::vector<int> Selected(PaneHolder& pane) {
    std::vector<int> selected;
    const auto& items = pane.GetPane().Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (items[i]->IsSelected()) selected.push_back(i);
    }
    return selected;
  }
  // Files named p0.jpg, p1.jpg and so on. The default 400 x 300 gives a 100 x 75 preview.
  std::vector<fs::path> Pictures(int count, int width = 400, int height = 300) {
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(Picture("p" + std::to_string(i) + ".jpg", width, height));
    }
    return files;
  }
};

TEST_F(PanesTest, APreviewIsDrawnCentredInItsPictureArea) {
  probe.Set(u"ShowFileNames", true);
  probe.Set(u"ShowDescriptions", true);
  auto pane = MakePane(Kind::Upload, kUploadFlags, PaneHolder::kThumbnails);
  EXPECT_EQ(pane->AddFiles({Picture("wide.png", 400, 300)}), 1);
  ASSERT_TRUE(PreviewsLoaded(*pane));
  // The tile is 110 wide: the 100-pixel picture area with 5 pixels on each side, which is why the
  // picture starts at x 5. Its extra height leaves room for the name and description below.
  EXPECT_EQ(pane->Grid()->Tile().size, QSize(110, 160));
  const QPoint tile = TileOrigin(*pane, 0);
  EXPECT_EQ(tile, QPoint(10, 10));
  // 100 x 75 in a 100 x 100 area: (5, 5 + 12).
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(5, 17)), QColor(Qt::red));
  // The far corner of a 100 x 75 picture that starts at (5, 17) is (104, 91). One pixel past
  // either corner is the pane's white.
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(104, 91)), QColor(Qt::red));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(5, 16)), QColor(Qt::white));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(104, 92)), QColor(Qt::white));
}

TEST_F(PanesTest, SelectionColoursFollowTheFocusAndTheSystemColoursSetting) {
  probe.Set(u"PreviewThumbnailActiveSelectionColor", u"#102030");
  probe.Set(u"PreviewThumbnailInactiveSelectionColor", u"#405060");
  probe.Set(u"UseSystemColors", false);
  auto pane = MakePane(Kind::Upload, kUploadFlags, PaneHolder::kThumbnails);
  pane->AddFiles(Pictures(2));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  QWidget other;
  other.show();
  // The grid holds the focus, so the selected frame is drawn in the active colour.
  pane->Grid()->setFocus();
  QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {},
                    TileOrigin(*pane, 1) + QPoint(50, 50));
  EXPECT_EQ(Selected(*pane), std::vector<int>{1});
  // Inside the frame, outside the picture area: the selection colour.
  const QPoint frame = TileOrigin(*pane, 1) + QPoint(3, 3);
  EXPECT_EQ(Pixel(*pane, frame), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(Pixel(*pane, TileOrigin(*pane, 0) + QPoint(3, 3)), QColor(Qt::white));
  // Without focus, the same frame takes the inactive colour.
  pane->Grid()->clearFocus();
  EXPECT_EQ(Pixel(*pane, frame), QColor(0x40, 0x50, 0x60));
  // With system colours on, both configured colours give way to the palette's Highlight for the
  // active group.
  probe.Set(u"UseSystemColors", true);
  pane->Grid()->setFocus();
  EXPECT_EQ(Pixel(*pane, frame),
            pane->Grid()->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(PanesTest, BandSelectionWithCtrlTogglesWhatItCrosses) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, PaneHolder::kThumbnails, QSize(560, 500));
  pane->AddFiles(Pictures(6));
  // With 4 columns, tiles 4 and 5 begin the second row, which the last band crosses.
  ASSERT_EQ(pane->Grid()->Grid().Columns(), 4);
  QWidget* viewport = pane->Grid()->viewport();
  // A plain click selects tile 0 alone. The Ctrl bands that follow add to this selection and take
  // from it.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 0) + QPoint(50, 50));
  EXPECT_EQ(Selected(*pane), std::vector<int>{0});
  // From the gap above tiles 1 and 2 down into them, Ctrl held.
  const QPoint start = TileOrigin(*pane, 1) + QPoint(30, -5);
  // Five pixels above tile 1 lies in the 10-pixel gap, so the press lands on no tile and starts a
  // band.
  QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, start);
  QTest::mouseMove(viewport, TileOrigin(*pane, 2) + QPoint(40, 40));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier,
                      TileOrigin(*pane, 2) + QPoint(40, 40));
  EXPECT_EQ(Selected(*pane), (std::vector<int>{0, 1, 2}));
  // A second Ctrl band over tile 1 alone takes it out again.
  QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier,
                    TileOrigin(*pane, 1) + QPoint(30, -5));
  QTest::mouseMove(viewport, TileOrigin(*pane, 1) + QPoint(30, 30));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier,
                      TileOrigin(*pane, 1) + QPoint(30, 30));
  EXPECT_EQ(Selected(*pane), (std::vector<int>{0, 2}));
  // Without Ctrl a band from the gap starts afresh.
  QTest::mousePress(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 4) + QPoint(-5, -5));
  QTest::mouseMove(viewport, TileOrigin(*pane, 5) + QPoint(20, 20));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 5) + QPoint(20, 20));
  EXPECT_EQ(Selected(*pane), (std::vector<int>{4, 5}));
}

TEST_F(PanesTest, ArrowKeysMoveTheFocusAndShiftSelectsFromTheAnchor) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, PaneHolder::kThumbnails, QSize(400, 500));
  pane->AddFiles(Pictures(7));
  ui::ThumbnailGrid& grid = *pane->Grid();
  // Three columns make the rows 0-2 and 3-5, with tile 6 alone on the third row.
  ASSERT_EQ(grid.Grid().Columns(), 3);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Right);  // nothing focused: the first tile
  EXPECT_EQ(grid.FocusedIndex(), 0);
  // Down from 0 goes to 3, then to 6.
  QTest::keyClick(&grid, Qt::Key_Down);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.FocusedIndex(), 6);
  QTest::keyClick(&grid, Qt::Key_Right);  // the last tile steps up to the end of row two
  EXPECT_EQ(grid.FocusedIndex(), 5);
  EXPECT_EQ(Selected(*pane), std::vector<int>{5});
  // Tile 5 stays the anchor: Left moves to 4, Up moves to 1, and every index from 1 to 5 ends up
  // selected.
  QTest::keyClick(&grid, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(grid.FocusedIndex(), 1);
  EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 2, 3, 4, 5}));
  QTest::keyClick(&grid, Qt::Key_Left, Qt::ControlModifier);  // focus moves, selection stays
  EXPECT_EQ(grid.FocusedIndex(), 0);
  EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PanesTest, ACheckBoxClickChecksEverySelectedFileAndSpaceUnchecksThem) {
  // In this layout the checked folder files form the upload list, so UploadFileCount below counts
  // checks.
  probe.Set(u"PaneLayout", 1);
  auto pane =
      MakePane(Kind::Folder, kTwoPanesFolderFlags, PaneHolder::kThumbnails, QSize(600, 500));
  FillFolderPane(*pane, Pictures(4));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const auto& items = pane->GetPane().Items();
  // Three of the four tiles are selected before the click, so one click on tile 1's box acts on
  // the whole selection.
  for (int i : {0, 1, 2}) items[i]->SetSelected(true);
  // The box rectangle is relative to its tile, so it is offset by the tile's origin.
  const QRect box = pane->Grid()->Tile().checkBox;
  QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {},
                    TileOrigin(*pane, 1) + box.center());
  EXPECT_TRUE(items[0]->IsChecked() && items[1]->IsChecked() && items[2]->IsChecked());
  EXPECT_FALSE(items[3]->IsChecked());
  EXPECT_EQ(List().UploadFileCount(), 3);
  pane->Grid()->setFocus();
  // Space on the same selection, now all checked, unchecks all three.
  QTest::keyClick(pane->Grid(), Qt::Key_Space);
  EXPECT_EQ(List().UploadFileCount(), 0);
  // Ctrl+A checks every file while several may be chosen.
  QTest::keyClick(pane->Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 4);
  // Ctrl+D takes the count from 4 to 0, clearing every check.
  QTest::keyClick(pane->Grid(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 0);
}

TEST_F(PanesTest, WithoutMultipleSelectionTheTilesShowRadioButtonsAndCtrlAChecksNothing) {
  probe.Set(u"PaneLayout", 1);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, PaneHolder::kThumbnails);
  // Flat pictures leave the box on the pane's background.
  FillFolderPane(*pane, Pictures(2, 400, 80));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const QRect box = pane->Grid()->Tile().checkBox;
  // Grabs the viewport and cuts out tile 0's box, so the comparison sees exactly what the grid
  // painted there.
  const auto boxImage = [&] {
    return pane->Grid()->viewport()->grab().toImage().copy(box.translated(TileOrigin(*pane, 0)));
  };
  // What the style draws for each kind of box on the pane's background.
  const auto drawn = [&](QStyle::PrimitiveElement element) {
    // The box is drawn on white in ARGB32 and then converted to RGB32, the same format the grabbed
    // box is turned into. This way QImage equality compares only pixels.
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.initFrom(pane->Grid());
    option.rect = QRect(QPoint(0, 0), box.size());
    option.state = QStyle::State_Enabled | QStyle::State_Off;
    pane->Grid()->style()->drawPrimitive(element, &option, &painter, pane->Grid());
    return image.convertToFormat(QImage::Format_RGB32);
  };
  const QImage checkBox = drawn(QStyle::PE_IndicatorCheckBox);
  const QImage radio = drawn(QStyle::PE_IndicatorRadioButton);
  // If the style drew both kinds of box alike, the two checks below could not tell them apart.
  ASSERT_NE(checkBox, radio);
  EXPECT_EQ(boxImage().convertToFormat(QImage::Format_RGB32), checkBox);
  probe.Set(u"AllowMultipleSelection", false);
  // Asks for a repaint, so the next grab shows the box drawn under the new setting.
  pane->Grid()->viewport()->update();
  EXPECT_EQ(boxImage().convertToFormat(QImage::Format_RGB32), radio);
  pane->Grid()->setFocus();
  // With only one selection allowed, Ctrl+A leaves the count at 0.
  QTest::keyClick(pane->Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 0);
}

TEST_F(PanesTest, TheQualityMeterShowsOneBarPerFormatTheLastOnTop) {
  // Each entry is a name, a width and a height in pixels, and one more number. The last entry, L,
  // is drawn on top.
  probe.Set(u"QualityMeterFormats", u"S,1800,1200,1.5;M,2400,1800,1.5;L,4000,3000,1.5");
  probe.Set(u"QualityMeterHighQualityColor", u"#00ff00");
  probe.Set(u"QualityMeterAcceptableQualityColor", u"#ffff00");
  probe.Set(u"QualityMeterLowQualityColor", u"#ff0000");
  auto pane = MakePane(Kind::Upload, kUploadFlags, PaneHolder::kThumbnails, QSize(400, 300));
  // A landscape and the same size standing up are judged alike.
  pane->AddFiles({Picture("landscape.png", 2000, 1500, "#808080"),
                  Picture("portrait.png", 1500, 2000, "#808080")});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const QRect meter = pane->Grid()->Tile().meter;
  // The meter is 13 x 24, and its right edge is at x 99 inside the 110-pixel tile.
  ASSERT_EQ(meter, QRect(87, 10, 13, 24));
  for (int tile : {0, 1}) {
    // The bars lie 7 pixels apart: L at y 4, M at 11 and S at 18, each sampled 5 pixels in. A 2000
    // x 1500 picture is high for S (1800 x 1200), acceptable for M (2400 x 1800) and low for L
    // (4000 x 3000).
    const QPoint at = TileOrigin(*pane, tile) + meter.topLeft();
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 4)), QColor(0xff, 0, 0)) << tile;      // L: low
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 11)), QColor(0xff, 0xff, 0)) << tile;  // M: acceptable
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 18)), QColor(0, 0xff, 0)) << tile;     // S: high
    EXPECT_EQ(Pixel(*pane, at), ui::ToQColor(0x00754515));  // the border colour, #154575
  }
  // An empty format list removes the meter, and the repaint shows the grey picture underneath.
  probe.Set(u"QualityMeterFormats", u"");
  pane->Grid()->viewport()->update();
  // The picture shows where the bars were.
  EXPECT_PRED2(Near, Pixel(*pane, TileOrigin(*pane, 0) + meter.topLeft() + QPoint(5, 11)),
               QColor(0x80, 0x80, 0x80));
}

TEST_F(PanesTest, DetailsShowSizesOnceLoadedAndSortFoldersFirstThenReverseAsAWhole) {
  auto pane = MakePane(Kind::Folder, 0, PaneHolder::kDetails);
  // A folder among the files, so its place in each sort can be checked.
  fs::create_directory(folder / "m-folder");
  FillFolderPane(*pane, {TextFile("b.txt", 1536), TextFile("A.txt", 1), TextFile("c.txt", 0),
                         folder / "m-folder"});
  ui::PaneModel& model = pane->Model();
  const auto sizeOf = [&](int row) {
    return model.data(model.index(row, ui::PaneModel::kSize), Qt::DisplayRole).toString();
  };
  // Rows in the order the folder gave them until a column is clicked.
  ASSERT_TRUE(
      Pump([&] { return !sizeOf(0).isEmpty() && !sizeOf(1).isEmpty() && !sizeOf(2).isEmpty(); }));
  // Sizes arrive after the rows, hence the wait. Any part of a kilobyte counts as one: 1536 bytes
  // show as 2 kb, 1 byte as 1 kb, an empty file as 0 kb.
  EXPECT_EQ(sizeOf(0), "2 kb");
  EXPECT_EQ(sizeOf(1), "1 kb");
  EXPECT_EQ(sizeOf(2), "0 kb");
  EXPECT_EQ(sizeOf(3), "");  // a folder has no size
  const auto names = [&] {
    std::vector<std::string> order;
    for (int row = 0; row < model.rowCount(); ++row) {
      order.push_back(model.data(model.index(row, 0), Qt::DisplayRole).toString().toStdString());
    }
    return order;
  };
  auto* tree = qobject_cast<QTreeView*>(pane->ItemView());
  ASSERT_NE(tree, nullptr);
  QHeaderView* header = tree->header();
  // Five pixels into the section, halfway down the header, is a click on that section.
  const QPoint nameHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
  // Ascending order puts the folder first and ignores case in names, so A.txt comes before b.txt.
  EXPECT_EQ(names(), (std::vector<std::string>{"m-folder", "A.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
  // Descending order reverses the whole list, so the folder now comes last.
  EXPECT_EQ(names(), (std::vector<std::string>{"c.txt", "b.txt", "A.txt", "m-folder"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Any further click reverses again, here by size.
  const QPoint sizeHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
  // The order flips again on a new column, so sizes sort ascending: the folder first, then c.txt
  // (0 bytes), A.txt (1) and b.txt (1536).
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
  EXPECT_EQ(names(), (std::vector<std::string>{"m-folder", "c.txt", "A.txt", "b.txt"}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
}

}  // namespace
}  // namespace panes_test
