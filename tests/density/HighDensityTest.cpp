// Screens of device pixel ratio above 1: layout sizes stay in layout pixels, while pictures
// are made for the screen's own pixels and drawn one to one onto them.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/shell/ShellIcon.h"
#include "selection/PaneLoader.h"
#include "tests/density/Screens.h"
#include "tests/ui/panes/PaneFixture.h"
#include "ui/ColorConversion.h"
#include "ui/PaintedIcon.h"
#include "ui/PreviewPicture.h"
#include "ui/ThumbnailWindow.h"
#include "ui/panes/ThumbnailGrid.h"

namespace density_test {
namespace {

using panes_test::PaneFixture;
using selection::UploadList;

constexpr int kPreviewSize = 100;
constexpr std::uint32_t kUploadFlags = ui::kDropTarget | ui::kLimitCheck | ui::kUploadPane;
const QColor kPaneBackground(0x20, 0x90, 0x40);

// `area` (layout pixels) in the pixels of an image grabbed at `ratio`, shrunk to the
// pixels it covers whole.
QRect DevicePixelsOf(const QRect& area, double ratio) {
  const int left = static_cast<int>(std::ceil(area.left() * ratio));
  const int top = static_cast<int>(std::ceil(area.top() * ratio));
  const int right = static_cast<int>(std::floor((area.right() + 1) * ratio));
  const int bottom = static_cast<int>(std::floor((area.bottom() + 1) * ratio));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The smallest rectangle of `area` holding every pixel that is not `background`.
QRect PaintedIn(const QImage& image, const QRect& area, QColor background) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The share of horizontally neighbouring pixels in `area` that go from nearly black to nearly
// white or back: 1 for a checker drawn pixel for pixel, about 0 once it has been scaled.
double CheckerContrast(const QImage& image, const QRect& area) {
  int sharp = 0;
  int pairs = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x < area.right(); ++x) {
      const int here = qGray(image.pixel(x, y));
      const int next = qGray(image.pixel(x + 1, y));
      sharp += std::abs(here - next) > 200;
      ++pairs;
    }
  }
  return pairs == 0 ? 0 : static_cast<double>(sharp) / pairs;
}

// The theme's picture of the icon in `file` that is `pixels` wide; null when it has none.
QImage ThemePicture(const std::filesystem::path& file, int pixels) {
  for (const auto& picture : shell::ShellIcon::AllSizesOf(file, pixels)) {
    QImage image(QString::fromStdString(picture.string()));
    if (image.width() == pixels) return image.convertToFormat(QImage::Format_ARGB32);
  }
  return {};
}

// How many pixels of `shot` at `at` differ from `icon` laid over `background` by more than
// a rounding step.
int DifferingPixels(const QImage& shot, QPoint at, const QImage& icon, QColor background) {
  int differing = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor over = icon.pixelColor(x, y);
      const QColor seen = shot.pixelColor(at + QPoint(x, y));
      const double alpha = over.alphaF();
      const auto blend = [&](int top, int bottom) { return top * alpha + bottom * (1 - alpha); };
      const bool same = std::abs(seen.red() - blend(over.red(), background.red())) <= 3 &&
                        std::abs(seen.green() - blend(over.green(), background.green())) <= 3 &&
                        std::abs(seen.blue() - blend(over.blue(), background.blue())) <= 3;
      differing += !same;
    }
  }
  return differing;
}

class HighDensityTest : public PaneFixture {
 protected:
  HighDensityTest() {
    probe.Set(u"PreviewThumbnailSize", kPreviewSize);
    probe.Set(u"PaneBackgroundColor", com::Variant(kPaneBackground.name().toStdU16String()));
  }

  // The upload pane in the Thumbnails view, on the screen of `ratio`.
  std::unique_ptr<ui::PaneHolder> PaneOn(double ratio) {
    auto pane =
        std::make_unique<ui::PaneHolder>(*probe.control, style, UploadList::PaneKind::Upload);
    pane->SetFlags(kUploadFlags);
    pane->SetView(Sendora::ListView::Thumbnails);
    pane->resize(400, 300);
    MoveToScreen(*pane, ratio);
    pane->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    return pane;
  }

  // A checker of single black and white pixels, made by ImageMagick.
  panes_test::fs::path Checker(const std::string& name, int width, int height) {
    const panes_test::fs::path path = folder / name;
    int status = -1;
    testsupport::RunCommand("convert -size " + std::to_string(width) + "x" +
                                std::to_string(height) + " pattern:gray50 '" + path.string() + "'",
                            &status);
    EXPECT_EQ(status, 0) << "ImageMagick could not make " << name;
    return path;
  }

  // The first tile's picture area as the screen shows it, in device pixels.
  static QRect PictureArea(ui::ThumbnailGrid& grid, double ratio) {
    return DevicePixelsOf(grid.Tile().picture.translated(grid.TileViewportRect(0).topLeft()),
                          ratio);
  }
};

TEST_F(HighDensityTest, PreviewsAreMadeAtTheScreensPixelsAndDrawnOneToOne) {
  struct Case {
    double ratio;
    QSize picture;
    QSize preview;  // its pixels
    QSize shown;    // how many device pixels it covers
    bool sharp;     // drawn pixel for pixel
  };
  const Case cases[] = {
      {2, {200, 200}, {200, 200}, {200, 200}, true},
      {1.5, {150, 90}, {150, 90}, {150, 90}, true},
      {1.25, {125, 125}, {125, 125}, {125, 125}, true},
      // A picture smaller than the box keeps its layout size, as at ratio 1: scaled up.
      {2, {60, 40}, {60, 40}, {120, 80}, false},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", picture " << c.picture.width()
                                    << "x" << c.picture.height());
    auto pane = PaneOn(c.ratio);
    ASSERT_EQ(pane->devicePixelRatio(), c.ratio);
    pane->AddFiles({Checker("checker" + std::to_string(++made) + ".png", c.picture.width(),
                            c.picture.height())});
    ASSERT_TRUE(PreviewsLoaded(*pane));
    const auto& item = pane->GetPane().Items()[0];
    ASSERT_TRUE(item->GetPreview());
    EXPECT_EQ(item->GetPreview()->size,
              (thumbnails::ImageSize{c.preview.width(), c.preview.height()}));

    ui::ThumbnailGrid& grid = *pane->Grid();
    const QImage shot = grid.viewport()->grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), c.ratio);
    const QRect area = PictureArea(grid, c.ratio);
    const QRect shown = PaintedIn(shot, area, kPaneBackground);
    EXPECT_EQ(shown.size(), c.shown);
    if (c.sharp) {
      EXPECT_GT(CheckerContrast(shot, shown), 0.95);
    }

    // The progress dialog's and the thumbnail control's picture on the same screen.
    ui::ThumbnailWindow window;
    window.SetBackground(kPaneBackground);
    window.SetItem(item);
    window.resize(kPreviewSize + 4, kPreviewSize + 4);
    MoveToScreen(window, c.ratio);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    const QRect inWindow = PaintedIn(picture, picture.rect(), kPaneBackground);
    EXPECT_EQ(inWindow.size(), c.shown);
    if (c.sharp) {
      EXPECT_GT(CheckerContrast(picture, inWindow), 0.95);
    }
    List().ClearPane(UploadList::PaneKind::Upload);
  }
}

TEST_F(HighDensityTest, MovedToAScreenOfAnotherRatioThePreviewsAreMadeAgain) {
  auto pane = PaneOn(1);
  pane->AddFiles({Checker("checker.png", 200, 200)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const auto& item = pane->GetPane().Items()[0];
  EXPECT_EQ(item->GetPreview()->size, (thumbnails::ImageSize{100, 100}));

  MoveToScreen(*pane, 2);
  ASSERT_TRUE(Pump([&] { return pane->devicePixelRatio() == 2; }));
  ASSERT_TRUE(Pump([&] { return item->GetPreview()->size == thumbnails::ImageSize{200, 200}; }));
  Settle();
  ui::ThumbnailGrid& grid = *pane->Grid();
  const QImage shot = grid.viewport()->grab().toImage();
  const QRect shown = PaintedIn(shot, PictureArea(grid, 2), kPaneBackground);
  EXPECT_EQ(shown.size(), QSize(200, 200));
  EXPECT_GT(CheckerContrast(shot, shown), 0.95);
}

TEST_F(HighDensityTest, IconsAreTheThemesPicturesForTheScreensPixels) {
  // A file without a preview shows its type's icon: 32 layout pixels in a tile, 16 in the
  // picture of the progress dialog. At ratio 1.5 the tile's is the theme's 48-pixel picture,
  // at ratio 2 the dialog's the theme's 32-pixel one, pixel for pixel.
  const auto file = TextFile("notes.txt", 10);
  {
    auto pane = PaneOn(1.5);
    pane->AddFiles({file});
    ASSERT_TRUE(PreviewsLoaded(*pane));
    const auto& item = pane->GetPane().Items()[0];
    ASSERT_TRUE(Pump([&] { return !item->GetIconFile().empty(); }));
    const QImage theme = ThemePicture(item->GetIconFile(), 48);
    ASSERT_FALSE(theme.isNull()) << "the icon theme has no 48-pixel picture of "
                                 << item->GetIconFile();
    ui::ThumbnailGrid& grid = *pane->Grid();
    Settle();
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect picture = grid.Tile().picture.translated(grid.TileViewportRect(0).topLeft());
    const QPoint at = ui::CentredIn(picture, QSize(32, 32)) * 1.5;
    EXPECT_EQ(DifferingPixels(shot, at, theme, kPaneBackground), 0);
  }
  {
    auto item = std::make_shared<selection::PaneItem>(file);
    selection::PaneLoader loader(&probe.dispatcher, [] {
      return selection::PaneLoader::PreviewSettings{kPreviewSize, 0x00FFFFFF, 2};
    });
    loader.Add(std::vector<std::shared_ptr<selection::PaneItem>>{item});
    ASSERT_TRUE(Pump([&] {
      return item->GetDetailState(selection::kTypeAndIcon) == selection::DetailState::Done &&
             item->GetDetailState(selection::kPreview) == selection::DetailState::Failed;
    }));
    const QImage theme = ThemePicture(item->GetIconFile(), 32);
    ASSERT_FALSE(theme.isNull());
    ui::ThumbnailWindow window;
    window.SetBackground(kPaneBackground);
    window.SetItem(item);
    window.resize(kPreviewSize + 4, kPreviewSize + 4);
    MoveToScreen(window, 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    const QPoint at = ui::CentredIn(window.rect(), QSize(16, 16)) * 2;
    EXPECT_EQ(DifferingPixels(shot, at, theme, kPaneBackground), 0);
  }
}

TEST_F(HighDensityTest, OurOwnIconsAreDrawnForTheScreensPixels) {
  // The upload-list buttons' arrows and the progress dialog's: at ratio 2 a 16-pixel icon
  // has 32 x 32 pixels of its own, the same picture drawn finer (covering four times the
  // pixels), enabled or not.
  const ui::ArrowIcon arrows[] = {ui::ArrowIcon::Add, ui::ArrowIcon::AddAll, ui::ArrowIcon::Remove,
                                  ui::ArrowIcon::RemoveAll, ui::ArrowIcon::Upload};
  // The area the picture covers, in pixels: its alpha summed.
  const auto covered = [](const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    double area = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) area += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return area;
  };
  for (const ui::ArrowIcon arrow : arrows) {
    SCOPED_TRACE(static_cast<int>(arrow));
    const QIcon icon = ui::IconOf(arrow);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
      const QPixmap single = icon.pixmap(QSize(16, 16), 1, mode);
      const QPixmap fine = icon.pixmap(QSize(16, 16), 2, mode);
      EXPECT_EQ(fine.size(), QSize(32, 32));
      EXPECT_EQ(fine.devicePixelRatio(), 2);
      EXPECT_GT(covered(single), 0);
      EXPECT_NEAR(covered(fine), 4 * covered(single), 0.05 * 4 * covered(single));
    }
  }
}

TEST_F(HighDensityTest, TheFocusedTileShowsAFocusFrameOneScreenPixelThin) {
  // Reached by the keyboard, as a visitor without a mouse does: a dotted frame one pixel
  // outside the tile's frame, one screen pixel thin at any ratio, standing out on the pane;
  // the picture area around the preview keeps the pane's colour.
  for (const double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(testing::Message() << "ratio " << ratio);
    auto pane = PaneOn(ratio);
    pane->AddFiles({Checker("small.png", 40, 40)});
    ASSERT_TRUE(PreviewsLoaded(*pane));
    ui::ThumbnailGrid& grid = *pane->Grid();
    pane->activateWindow();
    pane->setFocus();
    QTest::keyClick(pane.get(), Qt::Key_Tab);
    ASSERT_TRUE(grid.hasFocus());
    QTest::keyClick(&grid, Qt::Key_Home);
    Settle();
    ASSERT_TRUE(List().IsFocused(*pane->GetPane().Items()[0]));

    const QImage shot = grid.viewport()->grab().toImage();
    const QRect picture = grid.Tile().picture.translated(grid.TileViewportRect(0).topLeft());
    // The focus ring is the layout pixel 5 outside the picture area; its left side as the
    // screen's pixels it touches, from the top of the picture area to its bottom.
    const int ringX = picture.left() - 5;
    const int top = static_cast<int>(std::ceil(picture.top() * ratio));
    const int bottom = static_cast<int>(std::floor((picture.bottom() + 1) * ratio)) - 1;
    int dots = 0;
    for (int x = static_cast<int>(std::floor(ringX * ratio));
         x < static_cast<int>(std::ceil((ringX + 1) * ratio)); ++x) {
      int inColumn = 0;
      for (int y = top; y <= bottom; ++y) {
        const QColor seen = shot.pixelColor(x, y);
        if (seen == kPaneBackground) continue;
        EXPECT_GE(ui::Contrast(seen, kPaneBackground), 3.0) << x << "," << y;
        ++inColumn;
      }
      // One column of the screen's pixels holds the dots.
      if (inColumn > 0) {
        EXPECT_EQ(dots, 0) << "a second column at " << x;
        dots = inColumn;
      }
    }
    EXPECT_GE(dots, (bottom - top) / 4);
    // Between the picture area's edge and the 40 x 40 preview: the pane's own colour.
    EXPECT_EQ(shot.pixelColor(DevicePixelsOf(picture, ratio).topLeft() + QPoint(1, 1)),
              kPaneBackground);
    List().ClearPane(UploadList::PaneKind::Upload);
  }
}

}  // namespace
}  // namespace density_test
