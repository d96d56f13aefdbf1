// folder_nav_bench [FILES]: the control's window (tree and real file panes) in a temporary
// home navigates from the desktop into a folder of FILES files (10,000 unless given) until all
// their names are rows of the folder pane's list. Prints the median over the rounds of that
// time and of the longest time the window thread went without turning its event loop, from
// the navigation until the pane's background loading of the items' details is done (or
// ten seconds have passed), and the window thread's CPU time for the navigation (what it
// costs whatever else the machine runs). The loading is timed stage by stage: until every
// item has its type and icon, its size and times, and its preview (done or failed). Beside it, on
// the same folder: a plain listing (readdir and a stat of each entry: the floor), and Qt's own
// QFileSystemModel in a QListView until it holds every name, which is what a Qt program would show
// a folder with.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "control/MethodTable.h"
#include "control/Sendora3.h"
#include "pixova/Common/Library.h"
#include "platform/com/Unicode.h"
#include "platform/dispatch/QtDispatcher.h"
#include "platform/shell/Pidl.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcon.h"
#include "tests/support/TemporaryHome.h"
#include "ui/ControlWindow.h"
#include "ui/panes/FilePanes.h"
#include "ui/panes/PaneHolder.h"
#include "ui/panes/PaneModel.h"

namespace {

namespace fs = std::filesystem;

using bench::ElapsedMs;
using bench::Median;

constexpr int kRounds = 7;
constexpr qint64 kSettleLimitMs = 10000;
constexpr selection::DetailStage kStages[] = {selection::kTypeAndIcon, selection::kFileFacts,
                                              selection::kPreview};
constexpr const char* kStageNames[] = {"types and icons", "sizes and times", "previews"};

// Turns the event loop until `done`; false after `limitMs`.
bool Pump(const std::function<bool()>& done, qint64 limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The longest gap between two turns of the window thread's event loop while it runs.
class StallWatch {
 public:
  StallWatch() {
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    tick_.start();
  }
  // The longest gap, the one still open included.
  double StopMs() {
    tick_.stop();
    longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// The CPU time the calling thread has used: unlike the wall time, what other programs on a
// busy machine take does not count.
double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool Idle(const selection::PaneLoader& loader, selection::DetailStage stage) {
  return loader.Running(stage) + loader.Queued(stage) == 0;
}

bool Idle(const selection::PaneLoader& loader) {
  return std::all_of(std::begin(kStages), std::end(kStages),
                     [&](selection::DetailStage stage) { return Idle(loader, stage); });
}

// A median, or "not within" the limit when any round did not end in time.
void PrintStage(const char* what, const std::vector<double>& rounds) {
  if (std::any_of(rounds.begin(), rounds.end(), [](double ms) { return ms < 0; })) {
    std::printf("  until every item's %-16s  not within %lld ms\n", what, kSettleLimitMs);
  } else {
    std::printf("  until every item's %-16s           %8.1f ms\n", what, Median(rounds));
  }
}

bool GoTo(Sendora::Sendora3& control, const std::u16string& text) {
  com::Variant args[] = {com::Variant(text)};
  com::Variant result;
  control.Invoke(static_cast<com::DISPID>(Sendora::MethodId::GoToFolder), com::DISPATCH_METHOD,
                 args, &result, nullptr);
  return result.Bool();
}

double ListingFloorMs(const fs::path& folder) {
  QElapsedTimer clock;
  clock.start();
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code error;
    files += entry.symlink_status(error).type() == fs::file_type::regular;
  }
  const double ms = ElapsedMs(clock);
  if (files == 0) std::fprintf(stderr, "the folder is empty\n");
  return ms;
}

// Each file's type name and icon looked up one after the other on this thread: the work of
// the loader's first stage without its threads and hand-overs.
double TypesAndIconsMs(const fs::path& folder) {
  std::vector<shell::Pidl> items;
  for (const auto& entry : fs::directory_iterator(folder)) {
    items.push_back(shell::Pidl::FromPath(entry.path()));
  }
  QElapsedTimer clock;
  clock.start();
  std::size_t found = 0;
  for (const shell::Pidl& item : items) {
    const shell::ShellFolder::FileType type = shell::ShellFolder::GetFileType(item);
    found += !type.name.empty();
    found += !shell::ShellIcon::FindTypeIconFile(type.mimeName, shell::kLargeIconSize).empty();
  }
  const double ms = ElapsedMs(clock);
  if (found != 2 * items.size()) std::fprintf(stderr, "a type or an icon was not found\n");
  return ms;
}

double FileSystemModelMs(const fs::path& folder, int count) {
  QElapsedTimer clock;
  clock.start();
  QFileSystemModel model;
  QListView view;
  view.setModel(&model);
  const QString path = QString::fromStdString(folder.string());
  view.setRootIndex(model.setRootPath(path));
  view.resize(800, 600);
  view.show();
  const QModelIndex root = model.index(path);
  const bool all = Pump([&] { return model.rowCount(root) >= count; }, 60000);
  const double ms = ElapsedMs(clock);
  if (!all) std::fprintf(stderr, "QFileSystemModel did not list every file\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  Pixova::LibraryScope library;
  const int count = bench::CountArgument(argc, argv, 10000);
  // Navigation writes the remembered folder: into a home of the benchmark's own.
  testsupport::TemporaryHome home;
  const fs::path folder = home.Outside() / "photos";
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    testsupport::WriteFile(folder / ("IMG_" + std::to_string(100000 + i) + ".jpg"), "not a photo");
  }

  dispatch::QtDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  auto control = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher);
  auto window =
      std::make_unique<ui::ControlWindow>(*control, ui::FilePanes(ui::PaneFactory::Standard()));
  window->resize(1024, 700);
  window->show();
  Pump([&] { return control->Navigator().Current().has_value(); }, 10000);
  auto* pane = qobject_cast<ui::PaneHolder*>(window->ChildWidget(ui::Child::FolderPane));
  if (!pane) {
    std::fprintf(stderr, "no folder pane\n");
    return 1;
  }

  const std::u16string target = com::Utf8ToUtf16(folder.string());
  std::vector<double> navigation;
  std::vector<double> stall;
  std::vector<double> navigationCpu;
  std::vector<double> settle;
  std::vector<double> stages[std::size(kStages)];
  StallWatch watch;
  for (int round = 0; round < kRounds; ++round) {
    GoTo(*control, u"Desktop");
    Pump([&] { return pane->Model().rowCount() == 0; }, 10000);
    QApplication::processEvents();
    QElapsedTimer clock;
    watch.Start();
    clock.start();
    const double cpuStart = ThreadCpuMs();
    if (!GoTo(*control, target)) {
      std::fprintf(stderr, "navigation failed\n");
      return 1;
    }
    Pump([&] { return pane->Model().rowCount() == count; }, 60000);
    navigation.push_back(ElapsedMs(clock));
    navigationCpu.push_back(ThreadCpuMs() - cpuStart);
    // The pane goes on loading the items' details in the background; each stage's end is
    // noted on the first turn of the event loop that finds it ended.
    for (auto& stage : stages) stage.push_back(-1);
    const bool settled = Pump(
        [&] {
          for (std::size_t i = 0; i < std::size(kStages); ++i) {
            if (stages[i].back() < 0 && Idle(pane->Loader(), kStages[i])) {
              stages[i].back() = ElapsedMs(clock);
            }
          }
          return Idle(pane->Loader());
        },
        kSettleLimitMs);
    settle.push_back(settled ? ElapsedMs(clock) : -1);
    stall.push_back(watch.StopMs());
  }
  window.reset();

  std::vector<double> floor;
  std::vector<double> qtModel;
  std::vector<double> typesAndIcons;
  for (int round = 0; round < kRounds; ++round) {
    floor.push_back(ListingFloorMs(folder));
    typesAndIcons.push_back(TypesAndIconsMs(folder));
    qtModel.push_back(FileSystemModelMs(folder, count));
  }

  std::printf("folder of %d files, median of %d rounds (page cache warm)\n", count, kRounds);
  std::printf("  navigate until every name is a row of the folder pane: %8.1f ms\n",
              Median(navigation));
  std::printf("  window-thread CPU time of that navigation:               %8.1f ms\n",
              Median(navigationCpu));
  std::printf("  longest window-thread stall, navigation and loading:  %8.1f ms\n", Median(stall));
  for (std::size_t i = 0; i < std::size(kStages); ++i) PrintStage(kStageNames[i], stages[i]);
  PrintStage("details", settle);
  std::printf("  plain listing, readdir and stat (floor):               %8.1f ms\n", Median(floor));
  std::printf("  every type and icon, one thread, no loader (floor):    %8.1f ms\n",
              Median(typesAndIcons));
  std::printf("  QFileSystemModel in a QListView until every name:      %8.1f ms\n",
              Median(qtModel));
  std::printf("  navigation / floor %.1fx, / QFileSystemModel %.2fx\n",
              Median(navigation) / Median(floor), Median(navigation) / Median(qtModel));
  return 0;
}
