#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "selection/PaneLoader.h"
#include "tests/support/ControlFolderFixture.h"

namespace selection {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using selection::DetailStage;
using selection::DetailState;
using selection::PaneItem;
using selection::PaneLoader;

constexpr int kPreviewSize = 100;

class PaneLoaderTest : public testsupport::ControlFolderFixture {
 protected:
  std::unique_ptr<PaneLoader> MakeLoader(
      std::size_t workers = PaneLoader::DefaultPreviewWorkers()) {
    auto loader = std::make_unique<PaneLoader>(
        &probe.dispatcher,
        [] {
          return PaneLoader::PreviewSettings{kPreviewSize, 0x00FFFFFF};
        },
        workers);
    loader->SetObserver(
        [this](PaneItem& item, DetailStage stage) { finished.emplace_back(&item, stage); });
    return loader;
  }
  static bool Settled(const std::vector<std::shared_ptr<PaneItem>>& items) {
    return std::all_of(items.begin(), items.end(), [](const auto& item) {
      for (const DetailStage stage :
           {selection::kTypeAndIcon, selection::kFileFacts, selection::kPreview}) {
        const DetailState state = item->GetDetailState(stage);
        if (state == DetailState::Waiting || state == DetailState::Running) return false;
      }
      return true;
    });
  }
  // Worker threads of this process, from the kernel's own list.
  static std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
  }

  std::vector<std::pair<PaneItem*, DetailStage>> finished;
};

TEST_F(PaneLoaderTest, FilesGetEveryDetailFoldersNoPreviewDamagedImagesFailTheirPreview) {
  std::vector<std::shared_ptr<PaneItem>> items;
  items.push_back(std::make_shared<PaneItem>(Picture("wide.jpg", 400, 300)));
  items.push_back(std::make_shared<PaneItem>(Picture("tall.png", 150, 600, "")));
  fs::create_directory(folder / "sub");
  items.push_back(std::make_shared<PaneItem>(folder / "sub", true));
  {
    // A JPEG cut off after its first bytes.
    std::ifstream whole(SENDORA_TESTDATA_DIR "/jpeg/flower.jpg", std::ios::binary);
    std::string bytes(300, '\0');
    whole.read(bytes.data(), 300);
    testsupport::WriteFile(folder / "damaged.jpg", bytes);
  }
  items.push_back(std::make_shared<PaneItem>(folder / "damaged.jpg"));
  auto loader = MakeLoader();
  loader->Add(items);
  ASSERT_TRUE(Pump([&] { return Settled(items); }));

  auto& wide = *items[0];
  ASSERT_TRUE(wide.GetPreview());
  EXPECT_EQ(wide.GetPreview()->size, (thumbnails::ImageSize{100, 75}));
  EXPECT_EQ(wide.GetPreview()->originalSize, (thumbnails::ImageSize{400, 300}));
  EXPECT_EQ(wide.GetPreview()->fileFormat, 1);
  EXPECT_EQ(wide.Record().GetTypeText(), u"JPEG image");
  EXPECT_EQ(wide.Record().GetFileSize(), fs::file_size(folder / "wide.jpg"));
  ASSERT_TRUE(items[1]->GetPreview());
  EXPECT_EQ(items[1]->GetPreview()->size, (thumbnails::ImageSize{25, 100}));

  const auto& sub = *items[2];
  EXPECT_EQ(sub.GetDetailState(selection::kTypeAndIcon), DetailState::Done);
  EXPECT_EQ(sub.GetDetailState(selection::kPreview), DetailState::Failed);
  EXPECT_FALSE(sub.GetPreview());

  const auto& damaged = *items[3];
  EXPECT_EQ(damaged.GetDetailState(selection::kFileFacts), DetailState::Done);
  EXPECT_EQ(damaged.GetDetailState(selection::kPreview), DetailState::Failed);
  EXPECT_FALSE(damaged.GetPreview());
  EXPECT_EQ(loader->Running(selection::kPreview), 0u);
  // Each loaded or failed stage was reported once; the folder's skipped preview is not.
  EXPECT_EQ(finished.size(), 4u * 3u - 1u);
}

TEST_F(PaneLoaderTest, NeverMoreWorkersThanTheBoundAndWhatIsDrawnComesFirst) {
  std::vector<std::shared_ptr<PaneItem>> items;
  for (int i = 0; i < 8; ++i) {
    items.push_back(
        std::make_shared<PaneItem>(Picture("p" + std::to_string(i) + ".jpg", 1200, 900, "")));
  }
  const std::size_t before = ThreadCount();
  auto loader = MakeLoader(2);
  // Which previews had started when each preview ended: the loader reports an end before it
  // starts the next item, so this records the order of the starts, which the loader decides,
  // and not the order of the ends, which the machine's load decides.
  std::vector<std::vector<std::size_t>> startedAtEnd;
  loader->SetObserver([&](PaneItem& item, DetailStage stage) {
    finished.emplace_back(&item, stage);
    if (stage != selection::kPreview) return;
    std::vector<std::size_t>& started = startedAtEnd.emplace_back();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->GetDetailState(selection::kPreview) != DetailState::Waiting)
        started.push_back(i);
    }
  });
  loader->Add(items);
  // The view draws the last item: it jumps the queue.
  loader->Prioritize({&items.back(), 1}, selection::kPreview);
  std::size_t mostThreads = 0;
  std::size_t mostPreviews = 0;
  ASSERT_TRUE(Pump([&] {
    mostThreads = std::max(mostThreads, ThreadCount());
    mostPreviews = std::max(mostPreviews, loader->Running(selection::kPreview));
    EXPECT_LE(loader->Running(selection::kTypeAndIcon), 1u);
    EXPECT_LE(loader->Running(selection::kFileFacts), 1u);
    return Settled(items);
  }));
  EXPECT_EQ(mostPreviews, 2u);
  // Two previews, one type name and one size loader at a time at most.
  EXPECT_LE(mostThreads, before + 4);
  ASSERT_EQ(startedAtEnd.size(), items.size());
  // The first two started before the request; when the first of them ended, the drawn item
  // took its place, ahead of the five that were queued before it.
  EXPECT_EQ(startedAtEnd[0], (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(startedAtEnd[1], (std::vector<std::size_t>{0, 1, 7}));
  // Then the queue in its order, one start per end.
  EXPECT_EQ(startedAtEnd[2], (std::vector<std::size_t>{0, 1, 2, 7}));
}

TEST_F(PaneLoaderTest, StoppingLeavesTheOldItemsAloneForGood) {
  std::vector<std::shared_ptr<PaneItem>> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(
        std::make_shared<PaneItem>(Picture("s" + std::to_string(i) + ".jpg", 2000, 1500, "")));
  }
  auto loader = MakeLoader(2);
  loader->Add(items);
  ASSERT_TRUE(Pump([&] { return loader->Running(selection::kPreview) == 2; }));
  // Navigation away: the running loaders stop and nothing more starts for these items.
  loader->StopAll();
  EXPECT_EQ(loader->Running(selection::kPreview), 0u);
  EXPECT_EQ(loader->Queued(selection::kPreview), 0u);
  std::vector<DetailState> atStop;
  for (const auto& item : items) atStop.push_back(item->GetDetailState(selection::kPreview));
  EXPECT_LT(std::count(atStop.begin(), atStop.end(), DetailState::Done), 4);
  const std::size_t reported = finished.size();
  Pump([] { return false; }, 1500ms);
  EXPECT_EQ(finished.size(), reported);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->GetDetailState(selection::kPreview), atStop[i]) << i;
    EXPECT_EQ(items[i]->GetPreview() != nullptr, atStop[i] == DetailState::Done) << i;
  }
}

// A worker works in the process's shared state (the type database among it): one left at work
// when its loader went could still be running when the process ends, and meet that state
// destroyed under it. The loader waits for its workers when it goes, a cancelled one too.
TEST_F(PaneLoaderTest, NoWorkerOutlivesItsLoader) {
  for (const bool cancelledFirst : {false, true}) {
    SCOPED_TRACE(cancelledFirst ? "cancelled first" : "running");
    // Reading a pipe nobody writes to holds the preview worker where no abort reaches it.
    const fs::path pipe = folder / (cancelledFirst ? "cancelled.jpg" : "running.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto item = std::make_shared<PaneItem>(pipe);
    auto loader = MakeLoader();
    loader->Add({&item, 1});
    ASSERT_TRUE(Pump([&] { return loader->Running(selection::kPreview) == 1; }));
    if (cancelledFirst) loader->Cancel(*item);
    // The pipe gives the worker its data a little later, each time it opens it.
    std::atomic<bool> released = false;
    std::thread writer([&] {
      // A write to a reader that went away fails with EPIPE instead of ending the process.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::this_thread::sleep_for(200ms);
      while (!released) {
        const int end = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader
        if (end >= 0) {
          [[maybe_unused]] const ssize_t written = ::write(end, "data", 4);
          ::close(end);
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    loader.reset();
    // No worker shares the item any more: each has ended.
    EXPECT_EQ(item.use_count(), 1);
    // Had it not, it ends here once the pipe has freed it, before the test goes on.
    EXPECT_TRUE(Pump([&] { return item.use_count() == 1; }));
    released = true;
    writer.join();
  }
}

TEST(RotatedPreview, QuarterTurnsMoveEveryPixel) {
  // 3 x 2: pixel values are their own index.
  selection::Preview preview;
  preview.size = {3, 2};
  for (std::uint8_t i = 0; i < 6; ++i) {
    preview.pixels.insert(preview.pixels.end(), {i, i, i, 255});
  }
  const auto at = [](const selection::Preview& p, int x, int y) {
    return p.pixels[(y * p.size.width + x) * 4];
  };
  const selection::Preview clockwise = selection::RotatedPreview(preview, 90);
  ASSERT_EQ(clockwise.size, (thumbnails::ImageSize{2, 3}));
  // The bottom-left pixel comes to the top-left.
  EXPECT_EQ(at(clockwise, 0, 0), 3);
  EXPECT_EQ(at(clockwise, 1, 0), 0);
  EXPECT_EQ(at(clockwise, 1, 2), 2);
  const selection::Preview back = selection::RotatedPreview(clockwise, -90);
  EXPECT_EQ(back.pixels, preview.pixels);
  EXPECT_EQ(at(selection::RotatedPreview(preview, 180), 0, 0), 5);
}

}  // namespace
}  // namespace selection
