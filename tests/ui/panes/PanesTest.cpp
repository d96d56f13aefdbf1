/*
 * Drives the upload and folder panes as a user would, through simulated mouse, key, drag,
 * clipboard and context-menu events. It checks what the panes draw pixel by pixel, what they
 * select and check, what they hand to the upload list and what they ask of the background loader.
 * Each test gets a pane from the fixture's MakePane and fills it with pictures or text files
 * written into the fixture's folder. Control properties are written through probe, so a property
 * written mid-test takes effect on the next paint or action the test triggers. Waiting goes
 * through Pump, which is given a condition and sometimes a time limit, and through the fixture's
 * Settle and loaded-state helpers. Pixel positions are worked out from the 100-pixel previews and
 * 10-pixel spacing that the fixture sets.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "control/ControlEvents.h"
#include "tests/ui/panes/PaneFixture.h"
#include "ui/ColorConversion.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/ThumbnailGrid.h"
#include "upload/testing/Receiver.h"

namespace panes_test {
namespace {

using selection::DetailState;
using selection::PaneItem;
using ui::PaneHolder;
using Kind = UploadList::PaneKind;

// The flag set every upload pane here is made with; the drop, paste, cut and limit tests depend on
// it.
constexpr std::uint32_t kUploadFlags =
    ui::kDropTarget | ui::kLimitCheck | ui::kEditingKeys | ui::kUploadPane;
// Folder panes in the two-pane layout (PaneLayout 1) use these flags; the check-box and activation
// tests click the boxes they give.
constexpr std::uint32_t kTwoPanesFolderFlags = ui::kCheckMarks | ui::kDragSource;

// Resampling a flat picture may move a channel by a step or two.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

// Every pane here starts from 100-pixel previews and 10-pixel spacing. So the first tile's origin
// is (10, 10), a tile is 110 wide, and a column takes 120 pixels: a 560-pixel viewport holds four
// columns (10 + 4 x 120 = 490) but not five (610).
class PanesTest : public PaneFixture {
 protected:
  // Written before any pane is made, so each pane starts from these sizes.
  PanesTest() {
    probe.Set(u"PreviewThumbnailSize", 100);
    probe.Set(u"ThumbnailHorizontalSpacing", 10);
    probe.Set(u"ThumbnailVerticalSpacing", 10);
  }

  // The files a pane opens with the desktop's program and the folders it enters.
  struct Activations {
    std::vector<fs::path> opened;
    std::vector<fs::path> entered;
  };
  // Replaces the pane's file opener so that no program is launched, and records each entered
  // folder; seen is captured by reference, so it must outlive every activation the pane performs.
  static void Watch(PaneHolder& pane, Activations& seen) {
    pane.SetFileOpener([&seen](const fs::path& file) { seen.opened.push_back(file); });
    QObject::connect(&pane, &PaneHolder::folderActivated,
                     [&seen](std::shared_ptr<selection::PaneItem> item) {
                       seen.entered.push_back(item->GetPath());
                     });
  }
  // Viewport coordinates of a tile's top-left corner; every click and pixel position below is an
  // offset from it.
  QPoint TileOrigin(PaneHolder& pane, int index) {
    return pane.Grid()->TileViewportRect(index).topLeft();
  }
  QColor Pixel(PaneHolder& pane, QPoint point) { return PixelOf(*pane.Grid()->viewport(), point); }
  // Walks the indexes in order, so the result is ascending and compares directly with the sorted
  // expected vectors.
  std::vector<int> Selected(PaneHolder& pane) {
    std::vector<int> selected;
    const auto& items = pane.GetPane().Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (pane.Selection().IsSelected(i)) selected.push_back(i);
    }
    return selected;
  }
  // Writes count pictures named p0.jpg, p1.jpg and so on; the default 400 x 300 previews to 100 x
  // 75.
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
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  EXPECT_EQ(pane->AddFiles({Picture("wide.png", 400, 300)}), 1);
  ASSERT_TRUE(PreviewsLoaded(*pane));
  // The width is the 100-pixel picture area plus 5 pixels on each side, which is why the red
  // preview starts at x = 5.
  EXPECT_EQ(pane->Grid()->Tile().size, QSize(110, 160));
  const QPoint tile = TileOrigin(*pane, 0);
  EXPECT_EQ(tile, QPoint(10, 10));
  // 100 x 75 in a 100 x 100 area: (5, 5 + 12).
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(5, 17)), QColor(Qt::red));
  // Last red pixel: x = 5 + 100 - 1 = 104 and y = 17 + 75 - 1 = 91; one pixel further in either
  // direction is the white background.
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(104, 91)), QColor(Qt::red));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(5, 16)), QColor(Qt::white));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(104, 92)), QColor(Qt::white));

  // A smaller size: until its new preview comes, the old one stands in, kept to the new
  // 60 x 60 picture area.
  probe.Set(u"PreviewThumbnailSize", 60);
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(5, 5)), QColor(Qt::red));
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(64, 64)), QColor(Qt::red));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(66, 30)), QColor(Qt::white));
  EXPECT_EQ(Pixel(*pane, tile + QPoint(30, 66)), QColor(Qt::white));
  // Waits for the reloaded preview: 400 x 300 scaled by 60 / 400 = 0.15 gives 60 x 45.
  ASSERT_TRUE(Pump([&] {
    return pane->GetPane().Items()[0]->GetPreview()->size == thumbnails::ImageSize{60, 45};
  }));
  // 60 x 45 in 60 x 60: (5, 5 + 7).
  EXPECT_EQ(Pixel(*pane, tile + QPoint(5, 11)), QColor(Qt::white));
  // (60 - 45) / 2 = 7.5 truncates to 7, so row 5 + 7 = 12 is the first red row and row 11 is still
  // white.
  EXPECT_PRED2(Near, Pixel(*pane, tile + QPoint(5, 12)), QColor(Qt::red));
}

TEST_F(PanesTest, SelectionColoursFollowTheFocusAndTheSystemColoursSetting) {
  probe.Set(u"PreviewThumbnailActiveSelectionColor", u"#102030");
  probe.Set(u"PreviewThumbnailInactiveSelectionColor", u"#405060");
  probe.Set(u"UseSystemColors", false);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles(Pictures(2));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  QWidget other;
  other.show();
  pane->Grid()->setFocus();
  // A plain click in the middle of tile 1 selects it alone.
  QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {},
                    TileOrigin(*pane, 1) + QPoint(50, 50));
  EXPECT_EQ(Selected(*pane), std::vector<int>{1});
  // Inside the frame, outside the picture area: the selection colour.
  const QPoint frame = TileOrigin(*pane, 1) + QPoint(3, 3);
  EXPECT_EQ(Pixel(*pane, frame), QColor(0x10, 0x20, 0x30));
  // The unselected tile 0 leaves the same spot white.
  EXPECT_EQ(Pixel(*pane, TileOrigin(*pane, 0) + QPoint(3, 3)), QColor(Qt::white));
  pane->Grid()->clearFocus();
  // Only the focus changed, and the selected frame switches to the inactive colour.
  EXPECT_EQ(Pixel(*pane, frame), QColor(0x40, 0x50, 0x60));
  probe.Set(u"UseSystemColors", true);
  pane->Grid()->setFocus();
  // With system colours on, the grid palette's active highlight wins over the #102030 setting.
  EXPECT_EQ(Pixel(*pane, frame),
            pane->Grid()->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(PanesTest, AColourWrittenAtRunTimeRepaintsTheTilesInIt) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles(Pictures(1));
  // Every stage, not only the preview: a stage that ends later repaints its tile.
  ASSERT_TRUE(DetailsLoaded(*pane));
  // Settle after every loading stage has ended, so repaints queued by loading are not counted.
  Settle();
  PaintCounter counter;
  pane->Grid()->viewport()->installEventFilter(&counter);
  // The frame of a tile the mouse is not over; nothing but the write asks for a repaint.
  probe.Set(u"PreviewThumbnailInactiveColor", u"#123456");
  Settle();
  // The colour write alone must have caused at least one paint, and the frame's outer pixel (1, 1)
  // shows the new colour.
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(Pixel(*pane, TileOrigin(*pane, 0) + QPoint(1, 1)), QColor(0x12, 0x34, 0x56));
  // A property the panes do not read asks for nothing.
  const int before = counter.paints;
  probe.Set(u"Action", u"http://127.0.0.1/elsewhere");
  Settle();
  EXPECT_EQ(counter.paints, before);
}

TEST_F(PanesTest, BandSelectionWithCtrlTogglesWhatItCrosses) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(560, 500));
  pane->AddFiles(Pictures(6));
  // 560 pixels give four columns, so tiles 1 and 2 sit in the first row and tiles 4 and 5 in the
  // second.
  ASSERT_EQ(pane->Grid()->Grid().Columns(), 4);
  QWidget* viewport = pane->Grid()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 0) + QPoint(50, 50));
  EXPECT_EQ(Selected(*pane), std::vector<int>{0});
  // From the gap above tiles 1 and 2 down into them, Ctrl held.
  const QPoint start = TileOrigin(*pane, 1) + QPoint(30, -5);
  // The press lands in the 10-pixel gap between rows, where there is no tile, so it starts a band
  // rather than a click on a tile.
  QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, start);
  QTest::mouseMove(viewport, TileOrigin(*pane, 2) + QPoint(40, 40));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier,
                      TileOrigin(*pane, 2) + QPoint(40, 40));
  // With Ctrl held, the band adds 1 and 2 to the 0 chosen by the earlier click.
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
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(400, 500));
  pane->AddFiles(Pictures(7));
  ui::ThumbnailGrid& grid = *pane->Grid();
  // 400 pixels give three columns, so seven tiles lie as rows 0-2, 3-5 and 6.
  ASSERT_EQ(grid.Grid().Columns(), 3);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Right);  // nothing focused: the first tile
  EXPECT_EQ(pane->Selection().FocusedIndex(), 0);
  // Down moves by one row, three indexes: 0 to 3, then 3 to 6.
  QTest::keyClick(&grid, Qt::Key_Down);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(pane->Selection().FocusedIndex(), 6);
  QTest::keyClick(&grid, Qt::Key_Right);  // the last tile steps up to the end of row two
  EXPECT_EQ(pane->Selection().FocusedIndex(), 5);
  EXPECT_EQ(Selected(*pane), std::vector<int>{5});
  // The anchor stays at 5: Shift+Left moves to 4, Shift+Up to 4 - 3 = 1, and the range from anchor
  // to focus is 1 through 5.
  QTest::keyClick(&grid, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(pane->Selection().FocusedIndex(), 1);
  EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 2, 3, 4, 5}));
  QTest::keyClick(&grid, Qt::Key_Left, Qt::ControlModifier);  // focus moves, selection stays
  EXPECT_EQ(pane->Selection().FocusedIndex(), 0);
  EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Every view hands its clicks to the pane's one controller, and every view shows the pane's
// one selection: a selection made in one view is the one the next view shows.
TEST_F(PanesTest, ClicksSelectAlikeInEveryViewAndTheNextViewShowsTheSameSelection) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  for (int i = 0; i < 6; ++i) pane->AddFiles({TextFile("t" + std::to_string(i) + ".txt", 3)});
  // The click point is the picture area of a tile in the grid, or the centre of the row's rect in
  // the item views.
  const auto centre = [&](int index) {
    if (pane->Grid()) return TileOrigin(*pane, index) + QPoint(50, 50);
    return pane->ItemView()->visualRect(pane->Model().index(index, 0)).center();
  };
  const auto surface = [&]() -> QWidget* {
    return pane->Grid() ? pane->Grid()->viewport() : pane->ItemView()->viewport();
  };
  // The first pass starts with nothing selected; each later pass starts from what the previous
  // pass left, which the new view must show unchanged.
  for (const Sendora::ListView view :
       {Sendora::ListView::Thumbnails, Sendora::ListView::List, Sendora::ListView::Details}) {
    SCOPED_TRACE(static_cast<int>(view));
    const std::vector<int> before = Selected(*pane);
    pane->SetView(view);
    Settle();
    EXPECT_EQ(Selected(*pane), before);
    if (QAbstractItemView* items = pane->ItemView()) {
      // What Qt's own selection model of the view holds is the pane's selection.
      std::vector<int> mirrored;
      // selectedRows gives no order, so the rows are sorted before being compared with the
      // ascending list from Selected.
      for (const QModelIndex& index : items->selectionModel()->selectedRows()) {
        mirrored.push_back(index.row());
      }
      std::sort(mirrored.begin(), mirrored.end());
      EXPECT_EQ(mirrored, before);
      EXPECT_EQ(items->currentIndex().row(), pane->Selection().FocusedIndex());
    }
    // Click 1 then Shift-click 4 gives 1 to 4. The Ctrl-click on 2 takes it out and moves the
    // focus there, and the Shift+Down after it must include 2.
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre(1));
    QTest::mouseClick(surface(), Qt::LeftButton, Qt::ShiftModifier, centre(4));
    EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 2, 3, 4}));
    QTest::mouseClick(surface(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_EQ(Selected(*pane), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(pane->Selection().FocusedIndex(), 2);
    // Keys go to ListWindow, which is whichever widget the current view uses.
    QTest::keyClick(pane->ListWindow(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*pane).front(), 2) << "Shift+Down selects from the anchor";
  }
}

// The loader learns what is on screen when the view scrolls or gets new items; painting a
// view or reading the item model leaves the loading queues as they are.
TEST_F(PanesTest, ScrollingTellsTheLoaderWhatShowsAndPaintingChangesNothing) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  std::vector<fs::path> files;
  // Sizes load in growing batches: enough files that the last is still waiting after Settle.
  for (int i = 0; i < 200; ++i)
    files.push_back(TextFile("f" + std::to_string(100 + i) + ".txt", 3));
  pane->AddFiles(files);
  Settle();
  const auto& items = pane->GetPane().Items();
  selection::PaneLoader& loader = pane->Loader();
  // The last file's facts must still be waiting, or its priority in the queue could not be
  // checked.
  ASSERT_EQ(items.back()->GetDetailState(selection::kFileFacts), selection::DetailState::Waiting);
  ui::ThumbnailGrid& grid = *pane->Grid();
  // The grid shows more items than the loader has preview workers.
  ASSERT_GT(grid.VisibleItems().second - grid.VisibleItems().first,
            static_cast<int>(loader.PreviewWorkers()));
  // From here on no loader finishes (the control's dispatcher is not run): the queues change
  // only by what the pane asks of them.
  loader.Prioritize({&items[30], 1}, selection::kPreview);
  loader.Prioritize({&items.back(), 1}, selection::kFileFacts);
  grid.viewport()->repaint();
  // Reading every row's size text and icon through the model must not move anything in the queues.
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    pane->Model().data(pane->Model().index(row, ui::PaneModel::kSize), Qt::DisplayRole);
    pane->Model().data(pane->Model().index(row, ui::PaneModel::kName), Qt::DecorationRole);
  }
  QApplication::processEvents();
  // The two items prioritized above are still the next to load, after the painting and the reads.
  EXPECT_EQ(loader.Next(selection::kPreview), items[30].get());
  EXPECT_EQ(loader.Next(selection::kFileFacts), items.back().get());

  // Only a scroll reorders the preview queue, and it puts the first item now on screen at the
  // front.
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  QApplication::processEvents();
  const int firstShown = grid.VisibleItems().first;
  ASSERT_GT(firstShown, 30);
  EXPECT_EQ(loader.Next(selection::kPreview), items[firstShown].get());
}

TEST_F(PanesTest, TheHoveredFrameMovesToTheTileThatScrollsUnderAStillPointer) {
  probe.Set(u"UseSystemColors", false);
  // 300 pixels give two columns.
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(300, 300));
  std::vector<fs::path> files;
  for (int i = 0; i < 20; ++i) files.push_back(TextFile("f" + std::to_string(100 + i) + ".txt", 3));
  pane->AddFiles(files);
  ui::ThumbnailGrid& grid = *pane->Grid();
  QWidget* viewport = grid.viewport();
  const ui::PaneSettings& settings = grid.Settings();
  // The check below means nothing if both frame colours were the same.
  ASSERT_NE(settings.activeFrame, settings.inactiveFrame);
  // The pointer rests on the centre of tile 0's picture area.
  const QPoint pointer = TileOrigin(*pane, 0) + grid.Tile().picture.center();
  QTest::mouseMove(viewport, pointer);
  ASSERT_EQ(grid.HotIndex(), 0);
  // Scrolls by exactly one line with no mouse move. The tile now under the still pointer is the
  // first of the next row, index Columns(), and it must become hot all the same.
  grid.verticalScrollBar()->setValue(grid.Grid().LineStep());
  const int under = grid.HitTest(pointer).index;
  ASSERT_EQ(under, grid.Grid().Columns());
  EXPECT_EQ(grid.HotIndex(), under);
  // On screen only the tile under the pointer has the hovered frame.
  const QImage shown = viewport->grab().toImage();
  const auto [first, last] = grid.VisibleItems();
  // The picture area starts 5 pixels into the tile, so this is (15, 1) in tile coordinates: the
  // frame's top row, the same row whose colour the repaint test checks at (1, 1).
  const QPoint frameTop = grid.Tile().picture.topLeft() + QPoint(10, -4);
  for (int index = first; index < last; ++index) {
    const QPoint at = TileOrigin(*pane, index) + frameTop;
    // Rows cut by the viewport's edge are skipped when the probed pixel is off screen.
    if (!viewport->rect().contains(at)) continue;
    EXPECT_EQ(shown.pixelColor(at), index == under ? settings.activeFrame : settings.inactiveFrame)
        << index;
  }
}

TEST_F(PanesTest, ACheckBoxClickChecksEverySelectedFileAndSpaceUnchecksThem) {
  probe.Set(u"PaneLayout", 1);
  auto pane =
      MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails, QSize(600, 500));
  FillFolderPane(*pane, Pictures(4));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const auto& items = pane->GetPane().Items();
  // Selects three tiles without clicking, so the click below is the only check action.
  for (int i : {0, 1, 2}) pane->Selection().Select(i, true);
  const QRect box = pane->Grid()->Tile().checkBox;
  // One click on tile 1's box checks every selected tile, and the three checked files count in the
  // upload list.
  QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {},
                    TileOrigin(*pane, 1) + box.center());
  EXPECT_TRUE(items[0]->IsChecked() && items[1]->IsChecked() && items[2]->IsChecked());
  EXPECT_FALSE(items[3]->IsChecked());
  EXPECT_EQ(List().UploadFileCount(), 3);
  pane->Grid()->setFocus();
  // Space on the same selection unchecks all three.
  QTest::keyClick(pane->Grid(), Qt::Key_Space);
  EXPECT_EQ(List().UploadFileCount(), 0);
  // Ctrl+A checks every file while several may be chosen.
  QTest::keyClick(pane->Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 4);
  QTest::keyClick(pane->Grid(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 0);
}

TEST_F(PanesTest, CtrlAShowsOneMessageNamingEveryRefusedFileAndFiresEachRefusal) {
  probe.Set(u"PaneLayout", 1);
  // 2048 bytes is shown as "2 kb" in the message checked below.
  probe.Set(u"MaxFileSize", 2048);
  probe.Set(u"MaxFileCount", 3);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Details);
  // Two too large, then three that fit, then one past the count.
  FillFolderPane(
      *pane, {TextFile("a-large.txt", 4096), TextFile("b-large.txt", 5000), TextFile("c.txt", 10),
              TextFile("d.txt", 10), TextFile("e.txt", 10), TextFile("f.txt", 10)});
  const std::size_t progressBefore = probe.EventsOf(Sendora::EventId::Progress).size();
  pane->ItemView()->setFocus();
  QTest::keyClick(pane->ItemView(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 3);
  // All three refusals are gathered into a single message, which names each refused file and
  // neither limit's file that fit.
  ASSERT_EQ(probe.messages.size(), 1u);
  const std::string& message = probe.messages[0];
  for (const char* name : {"a-large.txt", "b-large.txt", "f.txt"}) {
    EXPECT_NE(message.find(name), std::string::npos) << name;
  }
  EXPECT_NE(message.find("This file size exceeds the limit (2 kb)"), std::string::npos);
  EXPECT_NE(message.find("Amount of files exceeds the limit (3 files)"), std::string::npos);
  EXPECT_EQ(message.find("c.txt"), std::string::npos);
  // The same Ctrl+A adds exactly three Progress events.
  EXPECT_EQ(probe.EventsOf(Sendora::EventId::Progress).size(), progressBefore + 3);
  // A single refusal still shows on its own.
  QTest::keyClick(pane->ItemView(), Qt::Key_D, Qt::ControlModifier);
  pane->Selection().Select(0, true);
  QTest::keyClick(pane->ItemView(), Qt::Key_Space);
  EXPECT_EQ(probe.messages.size(), 2u);
}

TEST_F(PanesTest, WithoutMultipleSelectionTheTilesShowRadioButtonsAndCtrlAChecksNothing) {
  probe.Set(u"PaneLayout", 1);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails);
  // Flat pictures leave the box on the pane's background.
  FillFolderPane(*pane, Pictures(2, 400, 80));
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const QRect box = pane->Grid()->Tile().checkBox;
  const auto boxImage = [&] {
    return pane->Grid()->viewport()->grab().toImage().copy(box.translated(TileOrigin(*pane, 0)));
  };
  // What the style draws for each kind of box on the pane's background.
  const auto drawn = [&](QStyle::PrimitiveElement element) {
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
  // Both kinds must look different, or the check below could not tell them apart.
  ASSERT_NE(checkBox, radio);
  EXPECT_EQ(boxImage().convertToFormat(QImage::Format_RGB32), checkBox);
  probe.Set(u"AllowMultipleSelection", false);
  // The repaint after the write must draw radio buttons instead of boxes.
  pane->Grid()->viewport()->update();
  EXPECT_EQ(boxImage().convertToFormat(QImage::Format_RGB32), radio);
  pane->Grid()->setFocus();
  // With one choice at a time, Ctrl+A checks no file at all.
  QTest::keyClick(pane->Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().UploadFileCount(), 0);
}

TEST_F(PanesTest, TheQualityMeterShowsOneBarPerFormatTheLastOnTop) {
  probe.Set(u"QualityMeterFormats", u"S,1800,1200,1.5;M,2400,1800,1.5;L,4000,3000,1.5");
  probe.Set(u"QualityMeterHighQualityColor", u"#00ff00");
  probe.Set(u"QualityMeterAcceptableQualityColor", u"#ffff00");
  probe.Set(u"QualityMeterLowQualityColor", u"#ff0000");
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(400, 300));
  // A landscape and the same size standing up are judged alike.
  pane->AddFiles({Picture("landscape.png", 2000, 1500, "#808080"),
                  Picture("portrait.png", 1500, 2000, "#808080")});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const QRect meter = pane->Grid()->Tile().meter;
  // The meter sits in the tile's top-right part of the picture area, at (87, 10), 13 wide and 24
  // high.
  ASSERT_EQ(meter, QRect(87, 10, 13, 24));
  // Both tiles must show the same three colours, so a picture and its upright twin get the same
  // verdict for each format.
  for (int tile : {0, 1}) {
    const QPoint at = TileOrigin(*pane, tile) + meter.topLeft();
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 4)), QColor(0xff, 0, 0)) << tile;      // L: low
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 11)), QColor(0xff, 0xff, 0)) << tile;  // M: acceptable
    EXPECT_EQ(Pixel(*pane, at + QPoint(5, 18)), QColor(0, 0xff, 0)) << tile;     // S: high
    EXPECT_EQ(Pixel(*pane, at), ui::ToQColor(0x00754515));  // the border colour, #154575
  }
  // An empty format list removes the meter.
  probe.Set(u"QualityMeterFormats", u"");
  pane->Grid()->viewport()->update();
  // The picture shows where the bars were.
  EXPECT_PRED2(Near, Pixel(*pane, TileOrigin(*pane, 0) + meter.topLeft() + QPoint(5, 11)),
               QColor(0x80, 0x80, 0x80));
}

TEST_F(PanesTest, TheDetailsAndListViewsShowWholeNamesWhereThereIsRoom) {
  const QString name = "a_rather_long_name_of_a_holiday_picture_taken_at_the_harbour.txt";
  // 200 'x' characters plus ".txt": 204 characters, wider than the 900-pixel view.
  const QString tooLong = QString(200, 'x') + ".txt";
  for (const Sendora::ListView view : {Sendora::ListView::Details, Sendora::ListView::List}) {
    SCOPED_TRACE(static_cast<int>(view));
    List().ClearPane(Kind::Upload);
    auto pane = MakePane(Kind::Upload, kUploadFlags, view, QSize(900, 300));
    // Short names before and after: neither the first nor the last item sets the width.
    pane->AddFiles({TextFile("a.txt", 1), TextFile(name.toStdString(), 3),
                    TextFile(tooLong.toStdString(), 1), TextFile("b.txt", 1)});
    QAbstractItemView* items = pane->ItemView();
    ASSERT_NE(items, nullptr);
    Settle();
    // Finds the name cell by its displayed text; a name that is not found gives an empty rect,
    // which fails the width checks.
    const auto cell = [&](const QString& shown) {
      for (int row = 0; row < pane->Model().rowCount(); ++row) {
        const QModelIndex index = pane->Model().index(row, ui::PaneModel::kName);
        if (pane->Model().data(index, Qt::DisplayRole).toString() == shown) {
          return items->visualRect(index);
        }
      }
      return QRect();
    };
    // The whole name fits beside its icon.
    EXPECT_GT(cell(name).width(),
              items->fontMetrics().horizontalAdvance(name) + items->iconSize().width());
    // A name longer than the view is cut at the view's edge, not beyond.
    EXPECT_LE(cell(tooLong).right(), items->viewport()->width());
    // In Details, the section widths add up to exactly the viewport's width, with no gap and no
    // overflow.
    if (auto* tree = qobject_cast<QTreeView*>(items)) {
      // The other columns keep their room; the name column takes what is left.
      QHeaderView* header = tree->header();
      int widths = 0;
      for (int column = 0; column < header->count(); ++column) {
        widths += header->sectionSize(column);
      }
      EXPECT_EQ(widths, tree->viewport()->width());
    }
  }
}

TEST_F(PanesTest, DetailsShowSizesOnceLoadedAndSortFoldersFirstThenReverseAsAWhole) {
  auto pane = MakePane(Kind::Folder, 0, Sendora::ListView::Details);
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
  // Sizes are in kb rounded up: 1536 bytes is 1.5 kb and shows "2 kb", 1 byte shows "1 kb", and 0
  // bytes shows "0 kb".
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
  // A point 5 pixels inside the name section's left edge, at half the header's height.
  const QPoint nameHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
  // The first click sorts ascending, with folders first and names compared without case, so A.txt
  // comes before b.txt.
  EXPECT_EQ(names(), (std::vector<std::string>{"m-folder", "A.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
  // The second click reverses the whole list, so the folder now comes last.
  EXPECT_EQ(names(), (std::vector<std::string>{"c.txt", "b.txt", "A.txt", "m-folder"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Any further click reverses again, here by size.
  const QPoint sizeHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
  // Sorting by size puts the folder first, then 0, 1 and 1536 bytes.
  EXPECT_EQ(names(), (std::vector<std::string>{"m-folder", "c.txt", "A.txt", "b.txt"}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
}
}  // namespace
}  // namespace panes_test

namespace panes_test {
namespace {

TEST_F(PanesTest, RotateButtonsTurnTheItemAndTheUploadedThumbnailsFollow) {
  upload::testing::ReceiverOptions options;
  // The local receiver stores uploads under folder/received; its requests are read back at the
  // end.
  options.dir = folder / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  // Uploads go to the receiver. Only a thumbnail fitted into 200 x 200 is sent, not the source
  // file, and silent mode is on.
  probe.Set(u"Action", com::Utf8ToUtf16(receiver.BaseUrl() + "/upload"));
  probe.Set(u"SilentMode", true);
  probe.Set(u"UploadSourceFile", false);
  probe.Set(u"UploadThumbnail1FitMode", u"Fit");
  probe.Set(u"UploadThumbnail1Width", 200);
  probe.Set(u"UploadThumbnail1Height", 200);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("wide.jpg", 400, 300, "")});
  ui::ThumbnailGrid& grid = *pane->Grid();
  const ui::TileGeometry tile = grid.Tile();
  QWidget* viewport = grid.viewport();
  // Centres of the two turn buttons on tile 0, in viewport coordinates.
  const QPoint left = TileOrigin(*pane, 0) + tile.rotateLeft.center();
  const QPoint right = TileOrigin(*pane, 0) + tile.rotateRight.center();
  // Before the preview arrives the corner is the picture's, with or without the mouse.
  QTest::mouseMove(viewport, left);
  ASSERT_TRUE(PreviewsLoaded(*pane));
  // The pointer over the picture makes tile 0 hot; the grab keeps the buttons as drawn.
  QTest::mouseMove(viewport, TileOrigin(*pane, 0) + QPoint(50, 50));
  EXPECT_EQ(grid.HotIndex(), 0);
  const QImage hot = viewport->grab().toImage();
  // The bottom-right corner of the viewport is off every tile, so no tile is hot.
  QTest::mouseMove(viewport, QPoint(viewport->width() - 2, viewport->height() - 2));
  EXPECT_EQ(grid.HotIndex(), -1);
  const QImage cold = viewport->grab().toImage();
  // The buttons show on the hot tile only.
  EXPECT_NE(hot.copy(QRect(left - QPoint(8, 8), QSize(16, 16))),
            cold.copy(QRect(left - QPoint(8, 8), QSize(16, 16))));
  // Each arrow points the way its button turns: the arc runs from the top, so the head sits
  // at its end, on the left for clockwise and on the right for counter-clockwise, never at
  // the top where the arc starts. The head is where the arrow's colour fills 2 x 2 pixels.
  const auto headNearest = [&](const QRect& button) {
    const QImage picture = hot.copy(button.translated(TileOrigin(*pane, 0)));
    const auto arrow = [&](int x, int y) {
      const QColor c = picture.pixelColor(x, y);
      return std::abs(c.red() - 0x20) <= 8 && std::abs(c.green() - 0x40) <= 8 &&
             std::abs(c.blue() - 0x90) <= 8;
    };
    QPointF sum;
    int blocks = 0;
    for (int y = 0; y + 1 < picture.height(); ++y) {
      for (int x = 0; x + 1 < picture.width(); ++x) {
        if (arrow(x, y) && arrow(x + 1, y) && arrow(x, y + 1) && arrow(x + 1, y + 1)) {
          // (x + 1, y + 1) is the centre of the block spanning x..x + 1 and y..y + 1.
          sum += QPointF(x + 1, y + 1);
          ++blocks;
        }
      }
    }
    if (blocks == 0) return std::string("none");
    const QPointF head = sum / blocks;
    const std::pair<const char*, QPointF> places[] = {
        {"top", {8, 4}}, {"left", {4, 8}}, {"right", {12, 8}}};
    const auto distance = [&](QPointF p) { return std::hypot(head.x() - p.x(), head.y() - p.y()); };
    return std::string(
        std::min_element(std::begin(places), std::end(places), [&](const auto& a, const auto& b) {
          return distance(a.second) < distance(b.second);
        })->first);
  };
  EXPECT_EQ(headNearest(tile.rotateLeft), "left");
  EXPECT_EQ(headNearest(tile.rotateRight), "right");

  selection::PaneItem& item = *pane->GetPane().Items()[0];
  // The move makes the tile hot, so its buttons are there to be clicked.
  QTest::mouseMove(viewport, left);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, left);
  // A left turn sets 90, and the preview swaps from 100 x 75 to 75 x 100.
  EXPECT_EQ(item.GetAngle(), 90);
  EXPECT_EQ(item.GetPreview()->size, (thumbnails::ImageSize{75, 100}));
  // Each right turn takes 90 off, modulo 360: 90 to 0, then 0 to 270.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, right);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, right);
  EXPECT_EQ(item.GetAngle(), 270);

  ASSERT_EQ(probe.Call(u"Send"), com::S_OK);
  // Waits up to 30 seconds for the last Progress event to report COMPLETE or ERROR, so a failed
  // upload ends the wait too.
  ASSERT_TRUE(Pump(
      [&] {
        const auto progress = probe.EventsOf(Sendora::EventId::Progress);
        return !progress.empty() &&
               (progress.back().args[0] == "COMPLETE" || progress.back().args[0] == "ERROR");
      },
      30s));
  const auto requests = receiver.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Part("Angle_1")->value, "270");
  const auto* thumbnail = requests[0].Part("Thumbnail1_1");
  ASSERT_NE(thumbnail, nullptr);
  int status = -1;
  // identify reads the stored thumbnail's size. 400 x 300 turned is 300 x 400, and fitting it into
  // 200 x 200 scales it by 200 / 400 = 0.5, giving 150 x 200.
  const std::string size = testsupport::RunCommand(
      "identify -format '%wx%h' '" + (requests[0].folder / thumbnail->storedFile).string() + "'",
      &status);
  EXPECT_EQ(size, "150x200");
}

TEST_F(PanesTest, LongNamesAreCutInTheMiddleAndEveryCutTextHasItsWholeTextAsTooltip) {
  probe.Set(u"PreviewThumbnailSize", 96);
  probe.Set(u"ShowFileNames", true);
  probe.Set(u"ShowDescriptions", true);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  // The two names differ only at their ends, so a cut at the end would make them look alike; a cut
  // in the middle keeps the endings.
  const std::string left = "hopper_orientation_sample_left.txt";
  const std::string right = "hopper_orientation_sample_right.txt";
  pane->AddFiles({TextFile(left, 3), TextFile(right, 3), TextFile("a.txt", 3)});
  ui::ThumbnailGrid& grid = *pane->Grid();
  const ui::TileGeometry tile = grid.Tile();
  const QImage shown = grid.viewport()->grab().toImage();
  const auto nameOf = [&](int index) {
    return shown.copy(tile.nameLine.translated(TileOrigin(*pane, index)));
  };
  // Both names are too long for the tile; their cut names still tell them apart.
  EXPECT_NE(nameOf(0), nameOf(1));
  const auto tipAt = [&](int index, const QRect& part) {
    return grid.ToolTipAt(TileOrigin(*pane, index) + part.center());
  };
  EXPECT_EQ(tipAt(0, tile.nameLine), QString::fromStdString(left));
  EXPECT_EQ(tipAt(1, tile.nameLine), QString::fromStdString(right));
  // A name short enough to show whole gets no tooltip, and neither does the picture.
  EXPECT_EQ(tipAt(2, tile.nameLine), "");
  EXPECT_EQ(tipAt(2, tile.picture), "");
  // A description shows its first line; the whole of it is the tooltip.
  pane->GetPane().Items()[2]->SetDescription(u"Harbour\nat dusk");
  EXPECT_EQ(tipAt(2, tile.descriptionLine), "Harbour\nat dusk");
  // The tip shows when the view asks for it.
  const QPoint at = TileOrigin(*pane, 0) + tile.nameLine.center();
  // A ToolTip help event carries both the local and the global position, as the window system
  // sends it; the viewport must answer by showing the tip.
  QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(left));
  // Hides the tip so that it does not stay open.
  QToolTip::hideText();
}

TEST_F(PanesTest, TheDescriptionLinkIsUnderlinedInItsColourUnderItsTextOnEveryTile) {
  probe.Set(u"ShowDescriptions", true);
  probe.Set(u"UseSystemColors", false);
  // Pure blue on white, with system colours off, so the link's pixels can be matched exactly.
  probe.Set(u"EditDescriptionTextColor", u"#0000ff");
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  // Every tile draws the same link text; the later ones draw it from the laid-out cache.
  pane->AddFiles({TextFile("a.txt", 3), TextFile("b.txt", 3), TextFile("c.txt", 3)});
  const QImage shown = pane->Grid()->viewport()->grab().toImage();
  for (int tile = 0; tile < 3; ++tile) {
    SCOPED_TRACE(tile);
    const QImage line =
        shown.copy(pane->Grid()->Tile().descriptionLine.translated(TileOrigin(*pane, tile)));
    // The underline is the row with the longest run of the link colour: letters leave gaps
    // in every row they cross.
    int underlineRow = -1;
    int runFirst = 0;
    int runLength = 0;
    for (int y = 0; y < line.height(); ++y) {
      // A run is reset by any other colour. The longest run in any row marks the underline, and on
      // a tie the earlier row is kept.
      for (int x = 0, run = 0; x < line.width(); ++x) {
        run = line.pixelColor(x, y) == QColor(0, 0, 0xff) ? run + 1 : 0;
        if (run > runLength) {
          runLength = run;
          runFirst = x - run + 1;
          underlineRow = y;
        }
      }
    }
    // The letters' extent: every pixel off the background outside the underline's row.
    int textFirst = line.width();
    int textLast = -1;
    for (int y = 0; y < line.height(); ++y) {
      if (y == underlineRow) continue;
      for (int x = 0; x < line.width(); ++x) {
        if (line.pixelColor(x, y) == QColor(Qt::white)) continue;
        textFirst = std::min(textFirst, x);
        textLast = std::max(textLast, x);
      }
    }
    ASSERT_GT(textLast - textFirst, 20);
    // The underline must span at least three quarters of the text: text 40 pixels wide needs a run
    // of at least 30.
    EXPECT_GE(runLength, (textLast - textFirst + 1) * 3 / 4);
    // Under the letters, not from the tile's edge.
    EXPECT_GE(runFirst, textFirst - 1);
    EXPECT_LE(runFirst + runLength - 1, textLast + 1);
  }
}

TEST_F(PanesTest, TheDescriptionEditorStoresAtMostTheLimit) {
  probe.Set(u"ShowDescriptions", true);
  probe.Set(u"MaxDescriptionTextLength", 10);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("a.jpg", 200, 150)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  selection::PaneItem& item = *pane->GetPane().Items()[0];
  const QPoint link = TileOrigin(*pane, 0) + pane->Grid()->Tile().descriptionLine.center();
  // The click opens a modal dialog whose own event loop keeps mouseClick from returning. So the
  // typing and button press are queued first on a zero timer, which runs inside that loop. typed
  // and ok are captured by reference and stay valid because the click returns only after the
  // dialog closes.
  const auto editWith = [&](const QString& typed, bool ok) {
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* editor = dialog->findChild<QPlainTextEdit*>();
      QTest::keyClicks(editor, typed);
      const auto buttons = dialog->findChildren<QPushButton*>();
      for (QPushButton* button : buttons) {
        if (button->text() == (ok ? "OK" : "Cancel")) QTest::mouseClick(button, Qt::LeftButton);
      }
    });
    QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {}, link);
  };
  // 17 characters against a limit of 10 store "a fine day".
  editWith("a fine day at sea", true);
  EXPECT_EQ(item.GetDescription(), u"a fine day");
  editWith("x", false);  // Cancel keeps what was there
  EXPECT_EQ(item.GetDescription(), u"a fine day");
  probe.Set(u"DescriptionsReadOnly", true);
  // With descriptions read-only, the same click on the link opens no dialog.
  QTest::mouseClick(pane->Grid()->viewport(), Qt::LeftButton, {}, link);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// title names the case in the trace; layout is written to PaneLayout; texts are the menu's action
// texts in order, with "" for a separator.
struct MenuCase {
  const char* title;
  std::int32_t layout;
  Kind kind;
  std::vector<std::string> texts;
};

TEST_F(PanesTest, TheContextMenuHoldsThePaneAndLayoutsItems) {
  // The eight items every pane's menu starts with; the empty text at index 4 is the separator.
  const std::vector<std::string> views{
      "Thumbnails", "Details",    "List",         "Icons",
      "",           "Select All", "Deselect All", "Invert Selection"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = views;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const MenuCase cases[] = {
      {"folder pane, two panes", 1, Kind::Folder, with({"", "Refresh"})},
      {"folder pane, three panes", 2, Kind::Folder,
       with({"Add to Upload List", "Add All to Upload List", "", "Refresh"})},
      {"upload pane, three panes", 2, Kind::Upload,
       with({"Remove from Upload List", "Remove All from Upload List", "", "Paste"})},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.title);
    probe.Set(u"PaneLayout", c.layout);
    auto pane =
        MakePane(c.kind, c.kind == Kind::Upload ? kUploadFlags : 0, Sendora::ListView::Thumbnails);
    // The caller owns the returned menu; the unique_ptr deletes it at the end of each pass.
    const std::unique_ptr<QMenu> menu(pane->MakeContextMenu());
    std::vector<std::string> texts;
    for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
    EXPECT_EQ(texts, c.texts);
    // An empty pane greys what needs items; its view is checked.
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[5]->isEnabled());
  }
  // An empty text leaves its item out; the right button opens the menu at the pointer.
  probe.Set(u"MenuInvertSelectionText", u"");
  probe.Set(u"PaneLayout", 2);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("a.jpg", 200, 150)});
  // A right-button context-menu event at (40, 40). The menu opens after the event returns, so Pump
  // looks through the top-level widgets for up to 5 seconds for a visible menu.
  QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(40, 40),
                          pane->Grid()->mapToGlobal(QPoint(40, 40)));
  QApplication::sendEvent(pane->Grid(), &press);
  QMenu* shown = nullptr;
  ASSERT_TRUE(Pump(
      [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) shown = menu;
        }
        return shown != nullptr;
      },
      5s));
  std::vector<std::string> texts;
  for (QAction* action : shown->actions()) texts.push_back(action->text().toStdString());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Invert Selection"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Remove All from Upload List"), 1);
  // Closes the menu so that it does not stay on screen.
  shown->close();
}

// Drags files from another program onto the pane, as the window system delivers them.
void DropFiles(QWidget& target, const std::vector<fs::path>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  data.setUrls(urls);
  const QPointF at(30, 30);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &drop);
}

TEST_F(PanesTest, DroppedFilesJoinTheUploadPaneFoldersAndDuplicatesDoNot) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  // An empty upload pane shows this text, and one with files shows none.
  EXPECT_EQ(pane->PlaceholderText(), "Drop files here");
  const std::vector<fs::path> files{Picture("a.jpg", 300, 200), Picture("b.png", 300, 200),
                                    TextFile("c.txt", 10)};
  DropFiles(*pane, files);
  ASSERT_EQ(pane->GetPane().Size(), 3u);
  EXPECT_EQ(pane->PlaceholderText(), "");
  // Their details load in the background.
  EXPECT_TRUE(PreviewsLoaded(*pane));
  EXPECT_TRUE(pane->GetPane().Items()[0]->GetPreview());
  fs::create_directory(folder / "photos");
  // A dropped folder and a second drop of b.png add nothing and show no message, so the count
  // stays at 3.
  DropFiles(*pane, {folder / "photos"});
  DropFiles(*pane, {files[1]});
  EXPECT_EQ(pane->GetPane().Size(), 3u);
  EXPECT_TRUE(probe.messages.empty());
}

TEST_F(PanesTest, APastedPictureBecomesAJpegInTheTemporaryFolder) {
  // The pasted pictures land under the fixture's folder, as the expected paths show.
  testsupport::ScopedTmpDir tmp(folder.Path());
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  QApplication::clipboard()->setImage(picture);
  pane->Grid()->setFocus();
  // Without the paste button a picture is not taken.
  probe.Set(u"ShowPasteButton", false);
  QTest::keyClick(pane->Grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pane->GetPane().Size(), 0u);
  probe.Set(u"ShowPasteButton", true);
  // With the template "Shot", Ctrl+V and Shift+Insert each paste, giving Shot.jpg and then
  // Shot_1.jpg, since the first name is taken.
  probe.Set(u"PasteFileTemplate", u"Shot");
  QTest::keyClick(pane->Grid(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(pane->Grid(), Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(pane->GetPane().Size(), 2u);
  const fs::path first = pane->GetPane().Items()[0]->GetPath();
  EXPECT_EQ(first, folder / "Sendora_Temp" / "Shot.jpg");
  EXPECT_EQ(pane->GetPane().Items()[1]->GetPath(), folder / "Sendora_Temp" / "Shot_1.jpg");
  int status = -1;
  EXPECT_EQ(
      testsupport::RunCommand("identify -format '%m %wx%h' '" + first.string() + "'", &status),
      "JPEG 64x48");
  // Files on the clipboard are added as files; one already there is refused quietly.
  QMimeData* files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(QString::fromStdString(first))});
  QApplication::clipboard()->setMimeData(files);
  QTest::keyClick(pane->Grid(), Qt::Key_V, Qt::ControlModifier);
  // The one file on the clipboard is already in the list, so it is refused without a message.
  EXPECT_EQ(pane->GetPane().Size(), 2u);
  EXPECT_TRUE(probe.messages.empty());
}

TEST_F(PanesTest, CopyAndCutOfferTheFilesAndCutTakesThemOffTheList) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Details);
  pane->AddFiles({TextFile("a.txt", 3), TextFile("b.txt", 4)});
  pane->Selection().Select(1, true);
  pane->ItemView()->setFocus();
  QTest::keyClick(pane->ItemView(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  // The selected file is offered both as a URL list and in the x-special/gnome-copied-files form,
  // "copy" followed by a newline and the encoded URL.
  EXPECT_EQ(copied->urls(),
            QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder / "b.txt"))});
  EXPECT_EQ(copied->data("x-special/gnome-copied-files"),
            "copy\n" + QUrl::fromLocalFile(QString::fromStdString(folder / "b.txt")).toEncoded());
  // Cut takes b.txt off the list but leaves the file itself on disk.
  QTest::keyClick(pane->ItemView(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_EQ(pane->GetPane().Size(), 1u);
  EXPECT_EQ(pane->GetPane().Items()[0]->GetPath(), folder / "a.txt");
  EXPECT_TRUE(fs::exists(folder / "b.txt"));
}

TEST_F(PanesTest, FillingShowsLoadingAndAnAddedFileTakesTheGridToTheTop) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(300, 200));
  // Update brackets nest: "Loading files..." shows until the count of EndUpdate calls matches the
  // count of BeginUpdate calls.
  pane->BeginUpdate();
  pane->BeginUpdate();
  pane->AddFiles({TextFile("a.txt", 1)});
  EXPECT_EQ(pane->PlaceholderText(), "Loading files...");
  pane->EndUpdate();
  EXPECT_EQ(pane->PlaceholderText(), "Loading files...");  // brackets nest
  pane->EndUpdate();
  // Once the last bracket ends, the placeholder goes, since the pane has a file.
  EXPECT_EQ(pane->PlaceholderText(), "");
  std::vector<fs::path> more;
  for (int i = 0; i < 12; ++i) more.push_back(TextFile("t" + std::to_string(i) + ".txt", 1));
  // 13 files in a 300 x 200 pane need more rows than fit, so the grid can scroll.
  pane->AddFiles(more);
  QScrollBar* bar = pane->Grid()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_GT(bar->value(), 0);
  // Adding a file while the grid is scrolled down takes it back to the top.
  pane->AddFiles({TextFile("last.txt", 1)});
  EXPECT_EQ(bar->value(), 0);
}
}  // namespace
}  // namespace panes_test

#include "control/UploadItem.h"

namespace panes_test {
namespace {

TEST_F(PanesTest, ScriptSeesTheLoadedTypeAndTurnsTheLoadedPreview) {
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("wide.jpg", 400, 300)});
  const auto item = pane->GetPane().Items()[0];
  // Wraps the pane's item in the scripting object, bound to the control.
  auto script = com::MakeObject<Sendora::UploadItem>(probe.control, item);
  // Before the preview has loaded the item cannot turn.
  EXPECT_EQ(script->PutAngle(90), com::S_FALSE);
  ASSERT_TRUE(PreviewsLoaded(*pane));
  com::Bstr type;
  ASSERT_EQ(script->GetText(Sendora::IUploadItem::kType, &type), com::S_OK);
  EXPECT_EQ(type.ToUtf8(), "JPEG image");
  EXPECT_EQ(script->PutAngle(270), com::S_OK);
  EXPECT_EQ(item->GetAngle(), 270);
  // A turn of 270 swaps the loaded 100 x 75 preview to 75 x 100.
  EXPECT_EQ(item->GetPreview()->size, (thumbnails::ImageSize{75, 100}));
  probe.Set(u"EnableRotate", false);
  // With EnableRotate off, the turn is refused with S_FALSE and the angle stays at 270.
  EXPECT_EQ(script->PutAngle(0), com::S_FALSE);
  EXPECT_EQ(item->GetAngle(), 270);
}
}  // namespace
}  // namespace panes_test

namespace panes_test {
namespace {

TEST_F(PanesTest, NavigatingAwayStopsTheOldFoldersLoading) {
  auto pane = MakePane(Kind::Folder, 0, Sendora::ListView::Thumbnails);
  std::vector<fs::path> big;
  // Large pictures keep preview loading busy long enough for the folder to change while some are
  // still running.
  for (int i = 0; i < 4; ++i)
    big.push_back(Picture("big" + std::to_string(i) + ".jpg", 2000, 1500, ""));
  FillFolderPane(*pane, big);
  // Waits until at least one preview is being loaded.
  ASSERT_TRUE(Pump([&] { return pane->Loader().Running(selection::kPreview) > 0; }));
  // The copied shared pointers keep the old items alive after the pane is cleared, so their states
  // can still be read.
  const auto old = pane->GetPane().Items();
  std::vector<DetailState> atSwitch;
  // The next folder replaces the items, as navigation does.
  List().ClearPane(Kind::Folder);
  // States taken right after the clear, before any old load could finish.
  for (const auto& item : old) atSwitch.push_back(item->GetDetailState(selection::kPreview));
  FillFolderPane(*pane, {TextFile("next.txt", 5)});
  // Only next.txt's preview is queued or running; nothing from the old folder is.
  EXPECT_EQ(
      pane->Loader().Queued(selection::kPreview) + pane->Loader().Running(selection::kPreview), 1u);
  ASSERT_TRUE(PreviewsLoaded(*pane));
  // A predicate that never holds makes Pump a plain 500 ms wait, so cancelled loads have time to
  // end.
  Pump([] { return false; }, 500ms);
  for (std::size_t i = 0; i < old.size(); ++i) {
    // What was running ended as cancelled; nothing else started.
    const DetailState expected =
        atSwitch[i] == DetailState::Running ? DetailState::Failed : atSwitch[i];
    EXPECT_EQ(old[i]->GetDetailState(selection::kPreview), expected) << i;
  }
}
}  // namespace
}  // namespace panes_test

namespace panes_test {
namespace {

TEST_F(PanesTest, DoubleClickOpensFilesAndEntersFolders) {
  probe.Set(u"PaneLayout", 1);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails);
  fs::create_directory(folder / "sub");
  FillFolderPane(*pane, {TextFile("a.txt", 3), folder / "sub"});
  Activations seen;
  Watch(*pane, seen);
  auto& opened = seen.opened;
  auto& entered = seen.entered;
  QWidget* viewport = pane->Grid()->viewport();
  // (60, 60) lies on tile 0's picture area.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 0) + QPoint(60, 60));
  // Opening waits for the event that asked for it to end.
  ASSERT_TRUE(Pump([&] { return !opened.empty(); }, 5s));
  EXPECT_EQ(opened, std::vector<fs::path>{folder / "a.txt"});
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 1) + QPoint(60, 60));
  // The folder is entered at once, without waiting, and its double-click opens nothing, so the
  // opened list still holds one file.
  EXPECT_EQ(entered, std::vector<fs::path>{folder / "sub"});
  EXPECT_EQ(opened.size(), 1u);
}
TEST_F(PanesTest, WithoutAFileViewerAClickOnAFileTogglesItsCheckInEveryView) {
  probe.Set(u"PaneLayout", 1);
  fs::create_directory(folder / "sub");
  const std::vector<fs::path> files{folder / "sub", TextFile("a.txt", 3), TextFile("b.txt", 3)};
  struct Case {
    Sendora::ListView view;
    bool fileViewer;
    bool toggles;
  };
  // Each case gives the view, whether the file viewer is on, and whether a single click on a file
  // should toggle its check.
  const Case cases[] = {
      {Sendora::ListView::Thumbnails, false, true}, {Sendora::ListView::List, false, true},
      {Sendora::ListView::Details, false, true},    {Sendora::ListView::Thumbnails, true, false},
      {Sendora::ListView::Details, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "view " << static_cast<int>(c.view) << " viewer " << c.fileViewer);
    probe.Set(u"EnableFileViewer", c.fileViewer);
    // Each case starts from a fresh folder pane with nothing checked.
    List().ClearPane(Kind::Folder);
    auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, c.view, QSize(600, 400));
    FillFolderPane(*pane, files);
    Settle();
    // The middle of an item: on a tile's picture, on a row's text; never on its box.
    const auto middle = [&](int index) {
      if (pane->Grid()) return TileOrigin(*pane, index) + QPoint(60, 60);
      const QRect row = pane->ItemView()->visualRect(pane->Model().index(index, 0));
      return QPoint(row.right() - 5, row.center().y());
    };
    QWidget* surface = pane->Grid() ? pane->Grid()->viewport() : pane->ItemView()->viewport();
    const auto& items = pane->GetPane().Items();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0]->IsFolder());
    // The first click toggles the file only without a viewer. The second click leaves it unchecked
    // either way: it toggles back, or it never checked.
    QTest::mouseClick(surface, Qt::LeftButton, {}, middle(1));
    EXPECT_EQ(items[1]->IsChecked(), c.toggles);
    EXPECT_FALSE(items[2]->IsChecked());
    QTest::mouseClick(surface, Qt::LeftButton, {}, middle(1));
    EXPECT_FALSE(items[1]->IsChecked());
    // A folder has no check mark to toggle.
    QTest::mouseClick(surface, Qt::LeftButton, {}, middle(0));
    EXPECT_EQ(List().UploadFileCount(), 0);
  }
}

TEST_F(PanesTest, EnterOpensTheFocusedFileOrEntersTheFocusedFolderInEveryView) {
  fs::create_directory(folder / "sub");
  for (const Sendora::ListView view :
       {Sendora::ListView::Thumbnails, Sendora::ListView::List, Sendora::ListView::Details}) {
    SCOPED_TRACE(static_cast<int>(view));
    List().ClearPane(Kind::Folder);
    // A folder pane with only kDragSource, in each view in turn.
    auto pane = MakePane(Kind::Folder, ui::kDragSource, view);
    FillFolderPane(*pane, {folder / "sub", TextFile("a.txt", 3)});
    Activations seen;
    Watch(*pane, seen);
    auto& opened = seen.opened;
    auto& entered = seen.entered;
    QWidget* window = pane->ListWindow();
    window->setFocus();
    // The first arrow focuses the first item (the folder), the second the file.
    QTest::keyClick(window, Qt::Key_Down);
    if (view == Sendora::ListView::Thumbnails) {
      EXPECT_EQ(pane->Selection().FocusedIndex(), 0);
    }
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(entered, std::vector<fs::path>{folder / "sub"});
    // The file is the second item: to its right in the grid's first row, or the next row down in
    // the list views.
    QTest::keyClick(window, view == Sendora::ListView::Thumbnails ? Qt::Key_Right : Qt::Key_Down);
    // Key_Enter and Key_Return both activate the focused item.
    QTest::keyClick(window, Qt::Key_Enter);
    ASSERT_TRUE(Pump([&] { return !opened.empty(); }, 5s));
    // Settles after the open, so that a second open from another handler would show up in the
    // count.
    Settle();
    EXPECT_EQ(opened, std::vector<fs::path>{folder / "a.txt"});  // once, not once per handler
    EXPECT_EQ(entered.size(), 1u);
  }
}

TEST_F(PanesTest, ABandHeldBelowTheGridKeepsScrollingWithoutMoves) {
  std::vector<fs::path> files;
  for (int i = 0; i < 24; ++i) files.push_back(TextFile("f" + std::to_string(i) + ".txt", 1));
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails, QSize(500, 200));
  // AddFiles returns how many files it took; all 24 must join.
  ASSERT_EQ(pane->AddFiles(files), 24);
  ui::ThumbnailGrid& grid = *pane->Grid();
  QWidget* viewport = grid.viewport();
  QScrollBar* bar = grid.verticalScrollBar();
  // Over 300 pixels to scroll, so the band can keep growing.
  ASSERT_GT(bar->maximum(), 300);
  // The press in the gap at tile 0's top-left starts a band.
  QTest::mousePress(viewport, Qt::LeftButton, {}, TileOrigin(*pane, 0) + QPoint(-5, -5));
  // One move 10 pixels below the area scrolls 10 pixels; then the pointer rests there.
  const QPoint below(viewport->width() - 5, viewport->height() + 9);
  QTest::mouseMove(viewport, below);
  EXPECT_EQ(bar->value(), 10);
  const auto columns = static_cast<std::size_t>(grid.Grid().Columns());
  EXPECT_EQ(Selected(*pane).size(), 2 * columns);  // the first two rows
  // Until the band's bottom edge, below the area, reaches the third row.
  const int thirdRow = grid.Grid().TileRect(2 * static_cast<int>(columns)).top();
  // Scroll position + below.y is the band's bottom edge in content coordinates. It must pass the
  // third row with the pointer standing still, so the scrolling goes on without any mouse moves.
  ASSERT_TRUE(Pump([&] { return bar->value() + below.y() > thirdRow; }, 5s));
  const int rested = bar->value();
  EXPECT_GE(Selected(*pane).size(), 3 * columns);  // the band grew with the scrolling
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
  // After the release and a 200 ms wait, at most one more 10-pixel step is allowed.
  QTest::qWait(200);
  EXPECT_LE(bar->value(), rested + 10);  // released: no more scrolling
}

}  // namespace
}  // namespace panes_test
