// pane_bench [ITEMS]: the Thumbnails view of an upload pane of ITEMS items (20,000 unless
// given) at 1280 x 800, every item with a loaded 96 x 72 preview. Prints the median time to
// paint a full screen of tiles, the median time to scroll one page and paint, and the heap
// each item takes in the pane without its preview.

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "control/Sendora3.h"
#include "pixova/Common/Library.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "ui/panes/PaneHolder.h"
#include "ui/panes/ThumbnailGrid.h"

namespace {

using bench::ElapsedMs;
using bench::Median;

constexpr int kRounds = 60;

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  Pixova::LibraryScope library;
  const int count = bench::CountArgument(argc, argv, 20000);
  dispatch::HeadlessDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  auto control = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher);
  using Kind = selection::UploadList::PaneKind;
  ui::PaneStyle style(control->Properties());
  ui::PaneHolder pane(*control, style, Kind::Upload);
  pane.SetFlags(ui::kDropTarget | ui::kUploadPane);
  pane.resize(1280, 800);
  pane.show();
  QApplication::processEvents();

  const std::size_t before = HeapInUse();
  selection::Pane& items = pane.GetPane();
  for (int i = 0; i < count; ++i) {
    auto item = std::make_shared<selection::PaneItem>("/srv/photos/2026/holiday/IMG_" +
                                                      std::to_string(100000 + i) + ".jpg");
    // Loaded already, so that nothing reads the disk while the view is measured.
    for (const auto stage : {selection::kTypeAndIcon, selection::kFileFacts}) {
      item->SetDetailState(stage, selection::DetailState::Done);
    }
    items.Add(std::move(item));
  }
  pane.ItemsChanged();
  const std::size_t perItem = (HeapInUse() - before) / static_cast<std::size_t>(count);

  auto preview = std::make_shared<selection::Preview>();
  preview->size = {96, 72};
  preview->originalSize = {6000, 4500};
  preview->fileFormat = 1;
  preview->pixels.assign(96 * 72 * 4, 0x80);
  for (const auto& item : items.Items()) {
    item->SetPreview(preview);
    item->SetDetailState(selection::kPreview, selection::DetailState::Done);
  }

  ui::ThumbnailGrid& grid = *pane.Grid();
  QWidget* viewport = grid.viewport();
  QScrollBar* bar = grid.verticalScrollBar();
  std::vector<double> paint;
  std::vector<double> scroll;
  QElapsedTimer clock;
  for (int round = 0; round < kRounds; ++round) {
    clock.start();
    viewport->repaint();
    paint.push_back(ElapsedMs(clock));
    const int step =
        bar->value() + bar->pageStep() > bar->maximum() ? -bar->value() : bar->pageStep();
    clock.start();
    bar->setValue(bar->value() + step);
    viewport->repaint();
    scroll.push_back(ElapsedMs(clock));
  }
  const auto tiles = grid.Grid().TilesBetween(0, viewport->height());
  std::printf("items %d, %d tiles on screen (%d columns), view %dx%d\n", count,
              tiles.second - tiles.first, grid.Grid().Columns(), viewport->width(),
              viewport->height());
  std::printf("paint a screen: median %.2f ms\n", Median(paint));
  std::printf("scroll a page:  median %.2f ms\n", Median(scroll));
  std::printf("heap per item without its preview: %zu bytes\n", perItem);
  return 0;
}
