// page_events_bench [RUNS] [FILES]: how soon the page's handlers get the control's events.
// Each run picks FILES photos (1600 x 1200 JPEGs) in the add-files dialog and sends them to
// the local receiver; the control's events are timed where the control raises them (a sink of
// the benchmark's own beside the host's) and where the page's handler runs, and the receiver's
// storing of the request against the page's COMPLETE handler.
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/page/BridgeScheme.h"
#include "apps/page/PageHost.h"
#include "bench/BenchSupport.h"
#include "control/IControlSite.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchSink.h"
#include "upload/testing/Receiver.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds since the epoch, the page's clock (performance.timeOrigin + now()).
double NowMs() {
  // Wall-clock time rather than a steady clock, so these stamps and the stamps the page records
  // share one epoch and can be subtracted directly.
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Polls `done` every 5 ms while QTest::qWait keeps the event loop running, so page, timer and
// dialog callbacks go on meanwhile. Returns false once more than limitMs, a minute by default, has
// passed without it holding.
bool WaitFor(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// Answers the next add-files dialog with every file of `folder`.
void PickAllWhenAsked(const fs::path& folder) {
  // The timer is on the heap and outlives this call. It ticks every 20 ms until it has accepted
  // one dialog, then schedules its own deletion.
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [timer, folder] {
    // A tick with no modal file dialog open does nothing, so the timer can be armed before the
    // script opens the dialog.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const QString path = QString::fromStdString(folder.string());
    // A tick that finds the dialog elsewhere only moves it to the folder. Selecting waits for a
    // later tick, once the list shows that folder.
    if (dialog->directory().absolutePath() != path) {
      dialog->setDirectory(path);
      return;
    }
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // An empty list means the folder is still being read, so the tick retries rather than
    // accepting with nothing picked.
    if (!list || !list->model() || list->model()->rowCount(list->rootIndex()) == 0) return;
    list->selectAll();
    timer->deleteLater();
    timer->stop();
    static_cast<QDialog*>(dialog)->accept();
  });
  timer->start(20);
}

// One event as the benchmark's own sink saw it: its name, its status text (Progress only), and the
// wall-clock millisecond it was raised.
struct Raised {
  QString event;
  QString status;
  double at;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The engine's sandbox is turned off only when running as root, and only if the caller has not
  // set the variable.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  const int runs = bench::CountArgument(argc, argv, 5);
  // The second argument is the photo count, at least 1 and 4 by default. For example, "0" or a
  // non-number gives atoi 0, which is raised to 1.
  const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  // Registered before the QApplication exists, as Qt WebEngine requires of custom schemes.
  page::RegisterBridgeScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);

  // The process id in the name keeps concurrent runs in separate folders.
  const fs::path folder =
      fs::temp_directory_path() / ("sendora-events-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "photos");
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  for (int i = 0; i < files; ++i) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(photo.rect(), QLinearGradient(0, 0, 1600, 1200));
    // The rectangle moves 100 px right per index and changes colour, so the photos differ in
    // content.
    painter.fillRect(QRect(100 * i, 100, 400, 300), QColor(40 * i, 120, 200));
    painter.end();
    photo.save(QString::fromStdString(
                   (folder / "photos" / ("photo" + std::to_string(i) + ".jpg")).string()),
               "JPEG", 90);
  }

  upload::testing::ReceiverOptions options;
  options.dir = folder / "received";
  options.pagesDir = fs::path(SENDORA_BENCH_PAGES);
  upload::testing::Receiver receiver(options);
  receiver.Start();
  const QString base = QString::fromStdString(receiver.BaseUrl());

  // The moment each request is stored, from a thread that watches the receiver.
  std::mutex stored_mutex;
  // One stamp per request the receiver holds, in arrival order. It is shared with the main thread
  // under stored_mutex.
  std::vector<double> stored;
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    std::size_t seen = 0;
    // Polls every half millisecond, so a stamp trails the actual storing by up to about that much
    // plus the lock wait. Requests first seen in the same poll get the same stamp.
    while (watching) {
      const std::size_t now = receiver.Requests().size();
      if (now > seen) {
        const std::lock_guard lock(stored_mutex);
        for (; seen < now; ++seen) stored.push_back(NowMs());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });

  std::vector<double> latencies;
  std::vector<double> completeAfterStored;
  std::vector<int> progressCounts;
  {
    // The host lives in this block so it is destroyed before the watcher and the receiver are
    // stopped.
    page::PageHost host{QString()};
    host.View().resize(800, 600);
    host.View().show();
    for (int run = 0; run < runs; ++run) {
      // The page before says "ready" too until the new one replaces it.
      if (run > 0) host.RunAndWait("document.title = 'gone'");
      host.Load(QUrl(base + "/events.html"));
      // On timeout the watcher must be stopped and joined before returning, because destroying a
      // joinable std::thread calls std::terminate.
      if (!WaitFor([&] { return host.Page().title() == u"ready"; })) {
        std::fprintf(stderr, "the page did not become ready\n");
        watching = false;
        watcher.join();
        return 1;
      }
      // Armed before the script call, so the dialog that call opens is answered by the timer's
      // ticks.
      PickAllWhenAsked(folder / "photos");
      host.RunAndWait("Uploader.AddFiles()");

      // The benchmark's own sink, beside the host's: the moment each event is raised.
      std::vector<Raised> raised;
      const auto& control = host.Document()->Controls().front();
      com::Guid events;
      control->Object().As<Sendora::IEmbeddedControl>()->GetEventInterface(&events);
      com::IConnectionPoint* point = nullptr;
      control->Object().As<com::IConnectionPointContainer>()->FindConnectionPoint(events, &point);
      const auto owned = com::ComPtr<com::IConnectionPoint>::Adopt(point);
      auto sink = com::MakeObject<com::DispatchSink>(
          [&raised](com::DISPID id, std::span<com::Variant> args, com::Variant*) {
            // Index 0 is empty because the ids used start at 1. Ids outside 1..7 also get an empty
            // name, and the matching below skips unnamed events.
            static const char* kNames[] = {
                "",           "Progress",        "UploadFileCountChange", "ViewChange",
                "PaneResize", "SelectionChange", "InitComplete",          "BeforeUpload"};
            com::Variant status;
            // Only Progress (id 1) keeps its first argument as text. Every other event carries an
            // empty status, which the page's entries for it must match.
            if (!args.empty()) args[0].ChangeType(com::VT_BSTR, status);
            raised.push_back(
                {QString::fromLatin1(id >= 1 && id <= 7 ? kNames[id] : ""),
                 id == 1 ? QString::fromStdU16String(status.String().Text()) : QString(), NowMs()});
            return com::S_OK;
          });
      std::uint32_t cookie = 0;
      owned->Advise(static_cast<com::IDispatch*>(sink.Get()), &cookie);
      // Clears the page's record so that it holds only this run's handler calls.
      host.RunAndWait("received.length = 0");
      // The stamp count before sending marks which stamp belongs to this run's first stored
      // request.
      const std::size_t storedBefore = [&] {
        const std::lock_guard lock(stored_mutex);
        return stored.size();
      }();

      host.RunAndWait("Uploader.Send()");
      QJsonArray received;
      // Polls the page's record until its last entry is COMPLETE. Each entry is read as [event,
      // status, handler time in ms].
      WaitFor([&] {
        received =
            QJsonDocument::fromJson(host.RunAndWait("JSON.stringify(received)").toString().toUtf8())
                .array();
        return !received.isEmpty() && received.last()[1].toString() == u"COMPLETE";
      });
      // Unadvised before matching, so the sink no longer appends to raised while it is walked.
      owned->Unadvise(cookie);

      // The page's handlers in the order the control raised their events.
      qsizetype next = 0;
      int progress = 0;
      for (const Raised& event : raised) {
        // BeforeUpload and unnamed ids have no entry they are matched against.
        if (event.event == u"BeforeUpload" || event.event.isEmpty()) continue;
        while (next < received.size() && (received[next][0].toString() != event.event ||
                                          received[next][1].toString() != event.status)) {
          ++next;
        }
        // Once one event finds no later match, the rest of this run's events are dropped.
        if (next == received.size()) break;
        latencies.push_back(received[next][2].toDouble() - event.at);
        progress += event.event == u"Progress";
        ++next;
      }
      progressCounts.push_back(progress);
      // The lock is held to the end of the loop body while the watcher may still append.
      const std::lock_guard lock(stored_mutex);
      if (stored.size() > storedBefore && !received.isEmpty()) {
        // Compares the COMPLETE handler's time with the first request stored since sending. Stamps
        // from earlier runs lie below storedBefore and are skipped.
        completeAfterStored.push_back(received.last()[2].toDouble() - stored[storedBefore]);
      }
    }
  }
  // The watcher stops before the receiver does, so it no longer reads receiver.Requests()
  // afterwards.
  watching = false;
  watcher.join();
  receiver.Stop();

  std::sort(latencies.begin(), latencies.end());
  // Nearest-rank pick from the sorted latencies: index floor(share × size), clamped to the last.
  // For example, 40 values with share 0.95 give index 38, and with 0.5 give index 20.
  const auto at = [&](double share) {
    return latencies.empty()
               ? 0.0
               : latencies[std::min(latencies.size() - 1,
                                    static_cast<std::size_t>(share * latencies.size()))];
  };
  std::printf("%d uploads of %d photos (1600x1200 JPEG, thumbnails 1 and 2 made), %zu events\n",
              runs, files, latencies.size());
  std::printf("  Progress events per upload: median %.0f\n",
              bench::Median(std::vector<double>(progressCounts.begin(), progressCounts.end())));
  std::printf("  raised -> page handler: median %.1f ms, 95th %.1f ms, max %.1f ms\n", at(0.5),
              at(0.95), latencies.empty() ? 0.0 : latencies.back());
  std::printf("  request stored by the receiver -> COMPLETE handler: median %.1f ms, max %.1f ms\n",
              bench::Median(completeAfterStored),
              completeAfterStored.empty()
                  ? 0.0
                  : *std::max_element(completeAfterStored.begin(), completeAfterStored.end()));
  // remove_all with an error_code does not throw, so a failed cleanup leaves the exit status at 0.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
