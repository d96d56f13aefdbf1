/*
 * Tests of the control's window, driven through Qt's test mouse and keyboard: splitter drags with
 * their tracking bar, panes squeezed and restored by resizing, the status strip's parts, text and
 * colours, the upload list buttons, limit messages, and the events fired at start-up and on layout
 * changes. Each test sets properties with Put, opens the window with Open, then reads results back
 * through RectOf, Integer, Count and EventsOf from the fixture. A Put made after Open is checked
 * at once, so property changes relayout and repaint the open window without any further call.
 */
#include <QImage>

#include "selection/PaneItem.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/SplitterBar.h"
#include "ui/StatusPane.h"

namespace uitest {
namespace {

using selection::UploadList;
using Sendora::PropertyId;
namespace fs = std::filesystem;

// Adds to the window fixture a temporary folder for upload files and access to the splitter's
// tracking bar.
class ControlWindowTest : public WindowFixture {
 public:
  // The bar that follows the mouse while a splitter is dragged; the tests check its visibility and
  // position because the panes themselves move only on release.
  const QWidget* Bar() { return &window_->SplitterTrackingBar(); }
  // Files on disk for the upload list.
  std::vector<fs::path> MakeFiles(int count) {
    // Each file is named file<i>.txt and holds "content <i>", so the paths are distinct and all
    // exist on disk; a count of 0 gives an empty vector.
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(temp_ / ("file" + std::to_string(i) + ".txt"));
      testsupport::WriteFile(paths.back(), "content " + std::to_string(i));
    }
    return paths;
  }
  static QColor Pixel(const QImage& image, QPoint point) { return image.pixelColor(point); }

  // Folder that receives the files written by MakeFiles.
  testsupport::TempFolder temp_;
};

TEST_F(ControlWindowTest, DraggingTheVerticalSplitterStoresTheNewWidth) {
  Open(800, 600);
  const QRect tree = RectOf(Child::Tree);
  const QRect folder = RectOf(Child::FolderPane);
  // The grip lies 3 pixels right of the tree's last column, inside the 5-pixel gap: with the tree
  // at x+0..x+233, the folder pane starts at x+234+5.
  ASSERT_EQ(tree.width(), 234);
  const QPoint grip(tree.right() + 3, folder.y() + 100);
  QTest::mouseMove(window_.get(), grip);
  EXPECT_EQ(window_->cursor().shape(), Qt::SizeHorCursor);
  // Over a child the arrow again (the window's cursor is not inherited).
  QTest::mouseMove(window_.get(), QPoint(tree.center().x(), folder.y() + 100));
  EXPECT_EQ(window_->childAt(tree.center())->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseMove(window_.get(), QPoint(5, 2));
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);

  // Press and move at the same grip, so the drag offset is exactly +60 pixels.
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(window_.get(), grip + QPoint(60, 0));
  // The bar follows the mouse; the panes wait for the release.
  ASSERT_TRUE(Bar()->isVisible());
  EXPECT_EQ(Bar()->width(), ui::SplitterBar::kThickness);
  // The bar starts at the tree's old right edge plus the 60-pixel offset, allowing 3 pixels for
  // where the grip sits in the gap.
  EXPECT_NEAR(Bar()->x(), tree.x() + 234 + 60, 3);
  EXPECT_EQ(RectOf(Child::Tree).width(), 234);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, grip + QPoint(60, 0));
  EXPECT_FALSE(Bar()->isVisible());
  // After release 234 + 60 = 294 is stored in the property and applied to the tree at once.
  EXPECT_EQ(Integer(PropertyId::TreePaneWidth), 294);
  EXPECT_EQ(RectOf(Child::Tree).width(), 294);
  EXPECT_EQ(RectOf(Child::FolderPane).x(), tree.x() + 294 + 5);

  // Dragged far to the right, the width stops where the button row still fits.
  const QPoint moved(RectOf(Child::Tree).right() + 3, folder.y() + 100);
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, moved);
  QTest::mouseMove(window_.get(), QPoint(790, moved.y()));
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, QPoint(790, moved.y()));
  // Dragged to x = 790 the stored width is held below 745, and the buttons still fit inside the
  // window.
  EXPECT_LT(Integer(PropertyId::TreePaneWidth), 800 - 5 - 50);
  EXPECT_LE(RectOf(Child::SendButton).x() - RectOf(Child::DeleteButton).x(), 800);
  EXPECT_GE(RectOf(Child::StopButton).x(), RectOf(Child::FolderPane).x());
}

// Escape ends the drag before release: the bar hides, and the later release with a -100 offset
// changes neither the property nor the tree rect.
TEST_F(ControlWindowTest, EscapeCancelsADragAndKeepsTheWidth) {
  Open(800, 600);
  const QRect tree = RectOf(Child::Tree);
  const QPoint grip(tree.right() + 2, RectOf(Child::FolderPane).y() + 10);
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(window_.get(), grip + QPoint(-100, 0));
  ASSERT_TRUE(Bar()->isVisible());
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(Bar()->isVisible());
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, grip + QPoint(-100, 0));
  EXPECT_EQ(Integer(PropertyId::TreePaneWidth), 234);
  EXPECT_EQ(RectOf(Child::Tree), tree);
}

TEST_F(ControlWindowTest, HorizontalSplitterMovesTheFolderPaneBottom) {
  // Set before Open, so the first layout already uses a 200-pixel folder pane.
  Put(u"FolderPaneHeight", com::Variant(200));
  Open(800, 600);
  const QRect folder = RectOf(Child::FolderPane);
  const QPoint grip(folder.center().x(), folder.bottom() + 3);
  QTest::mouseMove(window_.get(), grip);
  EXPECT_EQ(window_->cursor().shape(), Qt::SizeVerCursor);
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(window_.get(), grip + QPoint(0, 40));
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, grip + QPoint(0, 40));
  // 200 + 40 = 240, and the upload pane starts after the 5-pixel gap below it.
  EXPECT_EQ(Integer(PropertyId::FolderPaneHeight), 240);
  EXPECT_EQ(RectOf(Child::FolderPane).height(), 240);
  EXPECT_EQ(RectOf(Child::UploadPane).y(), folder.y() + 240 + 5);

  // With the folder pane filling the height there is no horizontal splitter.
  Put(u"FolderPaneHeight", com::Variant(-1));
  const QRect filled = RectOf(Child::FolderPane);
  const QPoint below(filled.center().x(), filled.bottom() + 3);
  QTest::mouseMove(window_.get(), below);
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, below);
  EXPECT_FALSE(Bar()->isVisible());
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, below + QPoint(0, -50));
  EXPECT_EQ(Integer(PropertyId::FolderPaneHeight), -1);
}

// The sizes a page asks for are aimed at by every layout: a window too small squeezes the
// panes (and the properties read back what it could give), and they grow back with it.
TEST_F(ControlWindowTest, PanesSqueezedByASmallWindowGrowBackWithIt) {
  Put(u"TreePaneWidth", com::Variant(234));
  Put(u"FolderPaneHeight", com::Variant(250));
  Open(800, 600);
  EXPECT_EQ(RectOf(Child::Tree).width(), 234);
  EXPECT_EQ(RectOf(Child::FolderPane).height(), 250);
  // At 300x200 the panes cannot keep their sizes; the properties then read back the squeezed
  // values, while the requested 234 and 250 are still kept for the next layout.
  window_->resize(300, 200);
  EXPECT_LT(RectOf(Child::Tree).width(), 234);
  EXPECT_LT(Integer(PropertyId::TreePaneWidth), 234);
  EXPECT_LT(Integer(PropertyId::FolderPaneHeight), 250);
  // Back at 800x600 both panes and both properties return to the requested sizes.
  window_->resize(800, 600);
  EXPECT_EQ(RectOf(Child::Tree).width(), 234);
  EXPECT_EQ(RectOf(Child::FolderPane).height(), 250);
  EXPECT_EQ(Integer(PropertyId::TreePaneWidth), 234);
  EXPECT_EQ(Integer(PropertyId::FolderPaneHeight), 250);
}

// -1 asks for a folder pane filling the height, which only ThreePanes has; the request waits
// through another layout for it.
TEST_F(ControlWindowTest, AFillingFolderPaneAskedForInTwoPanesFillsInThreePanes) {
  Put(u"PaneLayout", com::Variant(u"TwoPanes"));
  Put(u"FolderPaneHeight", com::Variant(-1));
  Open(800, 600);
  // TwoPanes has no folder-pane height to fill, yet the -1 reads back unchanged.
  EXPECT_EQ(Integer(PropertyId::FolderPaneHeight), -1);
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  // In ThreePanes the filling folder pane leaves the upload pane an empty rect, and the property
  // still reads -1.
  EXPECT_TRUE(RectOf(Child::UploadPane).isEmpty());
  EXPECT_EQ(Integer(PropertyId::FolderPaneHeight), -1);
  Put(u"FolderPaneHeight", com::Variant(200));
  EXPECT_EQ(RectOf(Child::FolderPane).height(), 200);
  EXPECT_FALSE(RectOf(Child::UploadPane).isEmpty());
}

TEST_F(ControlWindowTest, StatusPaneShowsTheSelectedFilesAndSendFollows) {
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  Put(u"ShowStatusPane", com::Variant(true));
  Put(u"Padding", com::Variant(0));
  Open(450, 300);
  auto* status = window_->Status();
  ASSERT_NE(status, nullptr);
  // With Padding 0 the 22-pixel strip spans the full 450 width at the bottom, from y = 278.
  EXPECT_EQ(status->geometry(), QRect(0, 300 - 22, 450, 22));
  // Parts 4 : 1 : 4 of 450 pixels.
  const auto parts = ui::StatusPane::PartsFor(450, 22);
  // Shares of 200, 50 and 200 pixels start at x = 0, 200 and 250; the progress bar is inset 2
  // pixels from its share's left, and the texts also start 2 pixels in.
  EXPECT_EQ(parts.progressBar, QRect(QPoint(2, 1), QPoint(197, 18)));
  EXPECT_EQ(parts.middleText, QRect(QPoint(202, 3), QPoint(247, 20)));
  EXPECT_EQ(parts.rightText, QRect(QPoint(252, 3), QPoint(449, 20)));
  EXPECT_EQ(status->ProgressBar().geometry(), parts.progressBar);
  EXPECT_FALSE(status->ProgressBar().isVisible());

  EXPECT_FALSE(Button(Child::SendButton)->isEnabled());
  EXPECT_TRUE(status->RightText().isEmpty());
  // Baseline taken so that the check below sees only the events caused by AddFiles: three files
  // give one UploadFileCountChange.
  const int counts = Count(Sendora::EventId::UploadFileCountChange);
  control_->UploadList().AddFiles(MakeFiles(3));
  EXPECT_EQ(status->RightText(), QStringLiteral("Selected: 3 of 3"));
  EXPECT_TRUE(Button(Child::SendButton)->isEnabled());
  EXPECT_EQ(Count(Sendora::EventId::UploadFileCountChange), counts + 1);

  // The text is drawn in the right part only, black on the control's colour.
  const QImage strip = status->grab().toImage();
  int dark_left = 0;
  int dark_right = 0;
  for (int x = 0; x < strip.width(); ++x) {
    for (int y = 0; y < strip.height(); ++y) {
      // Pixels with lightness below 80 count as text ink; x = 252 is where the right part begins.
      if (strip.pixelColor(x, y).lightness() < 80) (x >= 252 ? dark_right : dark_left)++;
    }
  }
  EXPECT_GT(dark_right, 10);
  EXPECT_EQ(dark_left, 0);
  // x = 100 falls in the hidden progress bar's part, which shows the control's colour.
  EXPECT_EQ(strip.pixelColor(100, 11), QColor(0xc3, 0xda, 0xf9));

  // Indices are removed from the highest down, so each earlier index still names a remaining item;
  // the three calls empty the list.
  control_->UploadList().RemoveAt(3);
  control_->UploadList().RemoveAt(2);
  control_->UploadList().RemoveAt(1);
  EXPECT_TRUE(status->RightText().isEmpty());
  EXPECT_FALSE(Button(Child::SendButton)->isEnabled());
}

TEST_F(ControlWindowTest, TwoPanesCountsCheckedFilesOfTheFolderPane) {
  Put(u"PaneLayout", com::Variant(u"TwoPanes"));
  Put(u"ShowStatusPane", com::Variant(true));
  Open(700, 400);
  auto& list = control_->UploadList();
  std::vector<std::shared_ptr<selection::PaneItem>> items;
  for (const auto& path : MakeFiles(10)) {
    items.push_back(std::make_shared<selection::PaneItem>(path));
    // Items are inserted into the folder pane directly, so the count is reported by the explicit
    // CountChanged call below.
    ASSERT_TRUE(list.InsertIntoPane(UploadList::PaneKind::Folder, items.back(), true));
  }
  list.CountChanged();
  // In TwoPanes Send follows the checked files of the folder pane, and none is checked yet.
  EXPECT_FALSE(Button(Child::SendButton)->isEnabled());
  list.SetChecked(*items[3], true, false);
  list.SetChecked(*items[7], true, false);
  // The text counts the checked items against every item in the folder pane.
  EXPECT_EQ(window_->Status()->RightText(), QStringLiteral("Selected: 2 of 10"));
  EXPECT_TRUE(Button(Child::SendButton)->isEnabled());

  // Select All checks every file when CheckFilesBySelectAllButton asks for it.
  Put(u"CheckFilesBySelectAllButton", com::Variant(true));
  // With the property on, Select All checks all 10 files; Deselect All clears them, emptying the
  // text and greying Send.
  QTest::mouseClick(Button(Child::SelectAllButton), Qt::LeftButton);
  EXPECT_EQ(window_->Status()->RightText(), QStringLiteral("Selected: 10 of 10"));
  QTest::mouseClick(Button(Child::DeselectAllButton), Qt::LeftButton);
  EXPECT_TRUE(window_->Status()->RightText().isEmpty());
  EXPECT_FALSE(Button(Child::SendButton)->isEnabled());
}

// A refused file is told in a box over the control's window, unless SilentMode is on; the
// Progress "ERROR" event comes either way.
TEST_F(ControlWindowTest, LimitMessagesAppearOverTheWindowUnlessSilent) {
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  Put(u"MaxFileCount", com::Variant(1));
  Open(600, 400);
  // From here on message boxes are recorded in boxes_, so the test can read their owner, caption
  // and text.
  AnswerMessageBoxes();
  const auto files = MakeFiles(3);
  // Each call passes a one-element span of the vector; with MaxFileCount 1 the second call is
  // refused.
  control_->UploadList().AddFiles({&files[0], 1});
  control_->UploadList().AddFiles({&files[1], 1});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].owner, window_.get());
  EXPECT_EQ(boxes_[0].caption,
            com::Utf16ToUtf8(control_->Properties().Text(PropertyId::MessageBoxTitleText)));
  EXPECT_FALSE(boxes_[0].text.empty());
  const auto errors = EventsOf(Sendora::EventId::Progress);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].args[0], "ERROR");

  Put(u"SilentMode", com::Variant(true));
  control_->UploadList().AddFiles({&files[2], 1});
  EXPECT_EQ(boxes_.size(), 1u);
  // In SilentMode no further box is recorded, but a second Progress event still arrives.
  EXPECT_EQ(EventsOf(Sendora::EventId::Progress).size(), 2u);
  // Only the first file was accepted across the three calls.
  EXPECT_EQ(control_->UploadList().Items().size(), 1u);
}

TEST_F(ControlWindowTest, UploadListButtonsMoveFilesAndFollowTheSelection) {
  Put(u"ShowUploadListButtons", com::Variant(true));
  Open(800, 600);
  auto& list = control_->UploadList();
  std::vector<std::shared_ptr<selection::PaneItem>> items;
  for (const auto& path : MakeFiles(4)) {
    items.push_back(std::make_shared<selection::PaneItem>(path));
    list.InsertIntoPane(UploadList::PaneKind::Folder, items.back(), true);
  }
  // As a folder that has been read into the pane reports it.
  list.CountChanged();
  EXPECT_TRUE(Button(Child::AddAllButton)->isEnabled());
  // Nothing is selected in the folder pane, so Add is grey, and the empty upload list greys
  // RemoveAll.
  EXPECT_FALSE(Button(Child::AddButton)->isEnabled());
  EXPECT_FALSE(Button(Child::RemoveAllButton)->isEnabled());

  const int selections = Count(Sendora::EventId::SelectionChange);
  // The buttons follow the selection by themselves.
  list.SetSelected(*items[1], true);
  EXPECT_TRUE(Button(Child::AddButton)->isEnabled());
  EXPECT_EQ(Count(Sendora::EventId::SelectionChange), selections);  // upload pane is active

  QTest::mouseClick(Button(Child::AddButton), Qt::LeftButton);
  ASSERT_EQ(list.Items().size(), 1u);
  EXPECT_EQ(list.Items()[0]->GetPath(), items[1]->GetPath());
  EXPECT_TRUE(Button(Child::RemoveAllButton)->isEnabled());
  // The upload pane has no selected item yet, so Remove stays grey.
  EXPECT_FALSE(Button(Child::RemoveButton)->isEnabled());

  QTest::mouseClick(Button(Child::AddAllButton), Qt::LeftButton);
  // AddAll adds the other three of the four folder-pane files.
  EXPECT_EQ(list.Items().size(), 4u);  // the one already there is not added twice
  list.SetSelected(*list.Items()[2], true);
  // A selection in the upload pane fires SelectionChange once, unlike the earlier selection in the
  // folder pane.
  EXPECT_EQ(Count(Sendora::EventId::SelectionChange), selections + 1);
  QTest::mouseClick(Button(Child::RemoveButton), Qt::LeftButton);
  EXPECT_EQ(list.Items().size(), 3u);
  QTest::mouseClick(Button(Child::RemoveAllButton), Qt::LeftButton);
  EXPECT_TRUE(list.Items().empty());
  EXPECT_FALSE(Button(Child::RemoveAllButton)->isEnabled());
}

// The colours the control paints where no child covers it, in each layout.
TEST_F(ControlWindowTest, PixelsOfBackgroundGapsAndStripInEveryLayout) {
  Put(u"ShowStatusPane", com::Variant(true));
  Put(u"ShowUploadListButtons", com::Variant(true));
  Open(700, 500);
  const QColor background(0xc3, 0xda, 0xf9);
  // The layout is switched on the open window, and each pass checks a fresh grab.
  for (const char16_t* layout : {u"OnePane", u"TwoPanes", u"ThreePanes"}) {
    SCOPED_TRACE(com::Utf16ToUtf8(layout));
    Put(u"PaneLayout", com::Variant(layout));
    const QImage image = window_->grab().toImage();
    ASSERT_EQ(image.size(), QSize(700, 500));
    // The padding and the status strip are the control's colour; inside a pane is white.
    EXPECT_EQ(image.pixelColor(2, 2), background);
    // Near the bottom edge, inside the status strip.
    EXPECT_EQ(image.pixelColor(350, 497), background);
    const QRect strip = RectOf(Child::StatusPane);
    EXPECT_EQ(image.pixelColor(strip.x() + 100, strip.center().y()), background);
    const QRect main =
        RectOf(layout == std::u16string(u"OnePane") ? Child::UploadPane : Child::FolderPane);
    EXPECT_EQ(image.pixelColor(main.center()), QColor(Qt::white));
    if (layout != std::u16string(u"OnePane")) {
      // The splitter gap between tree and folder pane.
      const QRect tree = RectOf(Child::Tree);
      // tree.right() + 3 falls in the 5-pixel vertical gap.
      EXPECT_EQ(image.pixelColor(tree.right() + 3, tree.center().y()), background);
    }
    if (layout == std::u16string(u"ThreePanes")) {
      const QRect folder = RectOf(Child::FolderPane);
      // folder.bottom() + 3 falls in the horizontal gap, which only ThreePanes has.
      EXPECT_EQ(image.pixelColor(folder.x() + 5, folder.bottom() + 3), background);
    }
  }
  // A new colour repaints the control and the strip.
  Put(u"BackgroundColor", com::Variant(u"Red"));
  Put(u"PaneBackgroundColor", com::Variant(u"#00ff00"));
  const QImage red = window_->grab().toImage();
  EXPECT_EQ(red.pixelColor(2, 2), QColor(Qt::red));
  const QRect strip = RectOf(Child::StatusPane);
  EXPECT_EQ(red.pixelColor(strip.x() + 100, strip.center().y()), QColor(Qt::red));
  EXPECT_EQ(red.pixelColor(RectOf(Child::FolderPane).center()), QColor(0, 255, 0));
}

TEST_F(ControlWindowTest, EventsOfLayoutAndStartUp) {
  Open(640, 480);
  EXPECT_EQ(Count(Sendora::EventId::InitComplete), 1);
  // Start-up fires two ViewChange events, with arguments "0" and then "1".
  EXPECT_EQ(EventsOf(Sendora::EventId::ViewChange).size(), 2u);
  EXPECT_EQ(EventsOf(Sendora::EventId::ViewChange)[0].args, std::vector<std::string>{"0"});
  EXPECT_EQ(EventsOf(Sendora::EventId::ViewChange)[1].args, std::vector<std::string>{"1"});
  // InitComplete, then the first count report.
  const auto init = std::find_if(events_.begin(), events_.end(), [](const auto& e) {
    return e.id == static_cast<com::DISPID>(Sendora::EventId::InitComplete);
  });
  ASSERT_NE(init + 1, events_.end());
  EXPECT_EQ((init + 1)->id, static_cast<com::DISPID>(Sendora::EventId::UploadFileCountChange));

  const int resizes = Count(Sendora::EventId::PaneResize);
  window_->resize(700, 480);
  // A resize and a Padding change each fire exactly one PaneResize.
  EXPECT_EQ(Count(Sendora::EventId::PaneResize), resizes + 1);
  Put(u"Padding", com::Variant(9));
  EXPECT_EQ(Count(Sendora::EventId::PaneResize), resizes + 2);
  // right() + 1 is the pane's exclusive edge, so with Padding 9 it lies at 700 - 9 = 691.
  EXPECT_EQ(RectOf(Child::FolderPane).right() + 1, 700 - 9);
  // A new layout makes only the panes it lacks.
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  // The two switches together add one ViewChange, and it carries the argument "0".
  EXPECT_EQ(EventsOf(Sendora::EventId::ViewChange).size(), 3u);
  EXPECT_EQ(EventsOf(Sendora::EventId::ViewChange).back().args, std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace uitest
