#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <vector>

#include "selection/PaneLoader.h"
#include "tests/ui/panes/PaneFixture.h"
#include "ui/ThumbnailWindow.h"

namespace panes_test {
namespace {

using selection::PaneItem;
using Sendora::ListView;

constexpr int kPreviewSize = 100;
const QColor kBackground(0x20, 0x90, 0x40);

// The smallest rectangle holding every pixel that differs from `background`; empty when none.
QRect Painted(const QImage& image, QColor background) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class ThumbnailWindowTest : public PaneFixture {
 protected:
  // Loads the item's details as a pane would, on the control's dispatcher.
  void Load(const std::shared_ptr<PaneItem>& item) {
    selection::PaneLoader loader(&probe.dispatcher, [] {
      return selection::PaneLoader::PreviewSettings{kPreviewSize, 0x00FFFFFF};
    });
    const std::vector<std::shared_ptr<PaneItem>> items{item};
    loader.Add(items);
    ASSERT_TRUE(Pump(
        [&] { return item->GetDetailState(selection::kPreview) == selection::DetailState::Done; }));
  }

  std::unique_ptr<ui::ThumbnailWindow> MakeWindow(QSize size) {
    auto window = std::make_unique<ui::ThumbnailWindow>();
    window->SetBackground(kBackground);
    window->resize(size);
    window->show();
    return window;
  }
};

TEST_F(ThumbnailWindowTest, ThePreviewStandsCentredOnTheBackgroundClampedAtTheTopLeft) {
  // A 400 x 300 picture gives a 100 x 75 preview.
  const auto item = std::make_shared<PaneItem>(Picture("wide.jpg", 400, 300, "#0000ff"));
  Load(item);
  struct Case {
    QSize window;
    QRect preview;  // where the blue preview must stand, clipped to the window
  };
  const Case cases[] = {
      {QSize(200, 150), QRect(50, 37, 100, 75)},  // (200-100)/2, (150-75)/2 truncated
      {QSize(101, 76), QRect(0, 0, 100, 75)},     // halves of 1 truncate to 0
      {QSize(80, 60), QRect(0, 0, 80, 60)},       // smaller than the preview: from the corner
  };
  for (const Case& c : cases) {
    auto window = MakeWindow(c.window);
    window->SetItem(item);
    const QImage image = window->grab().toImage();
    // JPEG blue is not pure blue; every preview pixel is far bluer than the background.
    const QColor inside = image.pixelColor(c.preview.center());
    EXPECT_GT(inside.blue(), 200) << c.window.width();
    EXPECT_LT(inside.green(), 60) << c.window.width();
    EXPECT_EQ(Painted(image, kBackground), c.preview) << c.window.width();
  }
}

TEST_F(ThumbnailWindowTest, IconsShowWithoutAPreviewAndInTheIconsViewLargeThereSmallElsewhere) {
  const auto item = std::make_shared<PaneItem>(TextFile("notes.txt", 10));
  auto window = MakeWindow(QSize(120, 90));
  window->SetItem(item);
  // Before the icon is known: background only.
  EXPECT_TRUE(Painted(window->grab().toImage(), kBackground).isEmpty());

  item->SetIconFile(Picture("icon.png", 48, 48, "#c00000"));
  struct Case {
    ListView view;
    QRect icon;
  };
  const Case cases[] = {
      {ListView::Thumbnails, QRect(52, 37, 16, 16)},
      {ListView::Icons, QRect(44, 29, 32, 32)},
      {ListView::Details, QRect(52, 37, 16, 16)},
  };
  for (const Case& c : cases) {
    window->SetView(c.view);
    const QImage image = window->grab().toImage();
    EXPECT_EQ(Painted(image, kBackground), c.icon) << static_cast<int>(c.view);
    EXPECT_EQ(image.pixelColor(c.icon.center()).red(), 0xc0) << static_cast<int>(c.view);
  }
}

TEST_F(ThumbnailWindowTest, TheIconsViewShowsTheIconEvenWhenThePreviewHasLoaded) {
  const auto item = std::make_shared<PaneItem>(Picture("wide.jpg", 400, 300, "#0000ff"));
  Load(item);
  item->SetIconFile(Picture("icon.png", 32, 32, "#c00000"));
  auto window = MakeWindow(QSize(200, 150));
  window->SetItem(item);
  window->SetView(ListView::Icons);
  const QImage image = window->grab().toImage();
  EXPECT_EQ(Painted(image, kBackground), QRect(84, 59, 32, 32));
  // Where the preview would stand, outside the icon, the background shows.
  EXPECT_EQ(image.pixelColor(55, 40), kBackground);
}

TEST_F(ThumbnailWindowTest, RepaintsWhenThePreviewArrivesAndLetsGoWhenTheItemLeavesItsPane) {
  const fs::path path = Picture("wide.jpg", 400, 300, "#0000ff");
  ASSERT_EQ(List().AddFiles(std::vector<fs::path>{path}), 1);
  const std::shared_ptr<PaneItem> item = List().GetPane(UploadList::PaneKind::Upload).Items()[0];
  auto window = MakeWindow(QSize(200, 150));
  window->SetItem(item);
  Settle();
  EXPECT_EQ(PixelOf(*window, QPoint(100, 75)), kBackground);
  PaintCounter counter;
  window->installEventFilter(&counter);

  // Loaded by a loader the window knows nothing of: only the item can tell it to repaint.
  Load(item);
  Settle();
  EXPECT_GE(counter.paints, 1);
  EXPECT_GT(PixelOf(*window, QPoint(100, 75)).blue(), 200);

  // Turning the item turns what the window shows: a 75 x 100 portrait now.
  item->Rotate(90);
  Settle();
  EXPECT_EQ(Painted(window->grab().toImage(), kBackground), QRect(62, 25, 75, 100));

  ASSERT_TRUE(List().RemoveItem(UploadList::PaneKind::Upload, *item));
  Settle();
  EXPECT_EQ(window->Item(), nullptr);
  EXPECT_TRUE(Painted(window->grab().toImage(), kBackground).isEmpty());
  // The item holds no viewer any more: a later change tells nobody.
  item->Rotate(90);
  EXPECT_EQ(window->Item(), nullptr);
}

}  // namespace
}  // namespace panes_test
