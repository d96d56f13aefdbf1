// page_bench [RUNS]: how fast a page with the control becomes usable in the page host, and
// what a synchronous call from script costs. The floor is the same page without the control
// (load event) and a synchronous request to the page's own server.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "apps/page/BridgeScheme.h"
#include "apps/page/PageHost.h"
#include "bench/BenchSupport.h"
#include "upload/testing/Receiver.h"

namespace {

using bench::ElapsedMs;
using bench::Median;

constexpr int kCalls = 2000;
// Requests to the server take milliseconds each; fewer of them give a steady mean.
constexpr int kServerCalls = 50;

// Milliseconds from asking for the page to its title turning "ready".
double TimeToReady(page::PageHost& host, const QString& address) {
  QElapsedTimer clock;
  clock.start();
  QSignalSpy title(&host.Page(), &QWebEnginePage::titleChanged);
  host.Load(QUrl(address));
  // The new page's own title comes first; "ready" after it is the page being usable.
  bool loading = false;
  for (int seen = 0;; ++seen) {
    while (title.size() <= seen) {
      if (!title.wait(30000)) return -1;
    }
    const QString text = title.at(seen).at(0).toString();
    if (text == u"loading") loading = true;
    if (loading && text == u"ready") return ElapsedMs(clock);
  }
}

// Peak resident kilobytes of a process (VmHWM), 0 when unknown.
long PeakKilobytes(const std::filesystem::path& status) {
  QFile file(QString::fromStdString(status.string()));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

// The host's own peak, and the sum of its engine processes' peaks (children of the host).
std::pair<long, long> PeakMemory() {
  const long self = PeakKilobytes("/proc/self/status");
  long engine = 0;
  const QString parent = QString::number(QCoreApplication::applicationPid());
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == parent.toUtf8()) {
      engine += PeakKilobytes("/proc/" + pid.toStdString() + "/status");
    }
  }
  return {self, engine};
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  const int runs = bench::CountArgument(argc, argv, 5);
  page::RegisterBridgeScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sendora-page-bench-" + std::to_string(::getpid()));
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  upload::testing::ReceiverOptions options;
  options.dir = folder / "received";
  options.pagesDir = std::filesystem::path(SENDORA_BENCH_PAGES);
  upload::testing::Receiver receiver(options);
  receiver.Start();
  const QString base = QString::fromStdString(receiver.BaseUrl());

  std::vector<double> plain;
  std::vector<double> control;
  {
    page::PageHost host{QString()};
    host.View().resize(800, 600);
    host.View().show();
    // The first load starts the engine; it is not counted.
    TimeToReady(host, base + "/plain.html");
    TimeToReady(host, base + "/control.html");
    for (int i = 0; i < runs; ++i) {
      plain.push_back(TimeToReady(host, base + "/plain.html"));
      control.push_back(TimeToReady(host, base + "/control.html"));
    }
    const double call = host.RunAndWait(QStringLiteral("timeCalls(%1)").arg(kCalls)).toDouble();
    const double server =
        host.RunAndWait(QStringLiteral("timeServerCalls(%1)").arg(kServerCalls)).toDouble();
    const auto [self, engine] = PeakMemory();
    std::printf(
        "page load to ready, median of %d: plain page %.1f ms, with the control "
        "(to InitComplete) %.1f ms, ratio %.2f\n",
        runs, Median(plain), Median(control), Median(control) / Median(plain));
    std::printf(
        "one synchronous property read from script: %.3f ms (a synchronous request to "
        "the page's server: %.3f ms)\n",
        call, server);
    std::printf("peak resident: host %.1f MB, engine processes %.1f MB\n", self / 1024.0,
                engine / 1024.0);
  }
  receiver.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
