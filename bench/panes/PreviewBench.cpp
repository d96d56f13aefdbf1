// pane_preview_bench FOLDER [PREVIEW_SIZE]: puts every file of FOLDER into an upload pane's
// loader, as navigating there does, and waits until every preview has loaded or failed.
// Prints the time that took and how many previews loaded.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "pixova/Common/Library.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "selection/PaneLoader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pane_preview_bench FOLDER [PREVIEW_SIZE]\n");
    return 2;
  }
  const std::int32_t size = argc > 2 ? std::atoi(argv[2]) : 96;
  Pixova::LibraryScope library;
  dispatch::HeadlessDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  std::vector<std::shared_ptr<selection::PaneItem>> items;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.is_regular_file())
      items.push_back(std::make_shared<selection::PaneItem>(entry.path()));
  }
  const auto start = std::chrono::steady_clock::now();
  selection::PaneLoader loader(&dispatcher, [size] {
    return selection::PaneLoader::PreviewSettings{size, 0x00FFFFFF};
  });
  std::size_t ended = 0;
  std::size_t loaded = 0;
  loader.SetObserver([&](selection::PaneItem& item, selection::DetailStage stage) {
    if (stage != selection::kPreview) return;
    ++ended;
    loaded += item.GetPreview() != nullptr;
  });
  loader.Add(items);
  dispatcher.RunUntil([&] { return ended == items.size(); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu previews of %zu files in %.3f s with %zu loaders\n", loaded, items.size(),
              seconds, loader.PreviewWorkers());
  return loaded == items.size() ? 0 : 1;
}
