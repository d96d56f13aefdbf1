// UseSystemColors on a dark desktop: the tiles take the palette's highlight, the names stay
// readable on the pane, and a palette changed at run time is painted at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPalette>
#include <QTest>

#include "tests/ui/panes/PaneFixture.h"
#include "ui/ColorConversion.h"
#include "ui/panes/ThumbnailGrid.h"

namespace panes_test {
namespace {

using Kind = UploadList::PaneKind;

constexpr std::uint32_t kUploadFlags =
    ui::kDropTarget | ui::kLimitCheck | ui::kEditingKeys | ui::kUploadPane;

// A dark desktop palette for the test's lifetime.
class DarkDesktop {
 public:
  DarkDesktop() : saved_(QApplication::palette()) { QApplication::setPalette(Dark()); }
  ~DarkDesktop() { QApplication::setPalette(saved_); }
  static QPalette Dark() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    return dark;
  }

 private:
  QPalette saved_;
};

// The best contrast any pixel of `area` has against `background`.
double BestContrast(const QImage& image, const QRect& area, const QColor& background) {
  double best = 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      best = std::max(best, ui::Contrast(image.pixelColor(x, y), background));
    }
  }
  return best;
}

class DesktopColoursTest : public PaneFixture {};

TEST_F(DesktopColoursTest, ADarkPaletteHighlightsReadablyAndAChangeRepaints) {
  probe.Set(u"PreviewThumbnailSize", 100);
  probe.Set(u"UseSystemColors", true);
  const DarkDesktop desktop;
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("a.jpg", 200, 150), Picture("b.jpg", 200, 150)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  ui::ThumbnailGrid& grid = *pane->Grid();
  grid.setFocus();
  pane->Selection().SelectOnly(1);
  const QPoint selected = grid.TileViewportRect(1).topLeft();
  const QPoint unselected = grid.TileViewportRect(0).topLeft();
  const QRect nameLine = grid.Tile().nameLine;
  const QColor pane_background = grid.Settings().paneBackground;

  const QImage shot = grid.viewport()->grab().toImage();
  // The selected tile's frame and name line in the palette's highlight.
  const QColor highlight = DarkDesktop::Dark().color(QPalette::Highlight);
  EXPECT_EQ(shot.pixelColor(selected + QPoint(3, 3)), highlight);
  // Both names read: the unselected one on the light pane, the selected one on the highlight.
  EXPECT_GE(BestContrast(shot, nameLine.translated(unselected), pane_background),
            ui::kReadableContrast);
  EXPECT_GE(BestContrast(shot, nameLine.translated(selected), highlight), ui::kReadableContrast);

  // Another palette while the pane shows: it is painted, without anything else happening.
  PaintCounter paints;
  grid.viewport()->installEventFilter(&paints);
  QPalette orange = DarkDesktop::Dark();
  orange.setColor(QPalette::Highlight, QColor(0xc0, 0x50, 0x00));
  QApplication::setPalette(orange);
  ASSERT_TRUE(Pump([&] { return paints.paints > 0; }));
  EXPECT_EQ(PixelOf(*grid.viewport(), selected + QPoint(3, 3)), QColor(0xc0, 0x50, 0x00));

  // The details view writes the names in the desktop's text colour where it reads on the pane.
  pane->SetView(Sendora::ListView::Details);
  auto* details = pane->ItemView();
  ASSERT_NE(details, nullptr);
  const QRect row = details->visualRect(details->model()->index(0, 0));
  EXPECT_GE(BestContrast(details->viewport()->grab().toImage(), row, pane_background),
            ui::kReadableContrast);
}

}  // namespace
}  // namespace panes_test
