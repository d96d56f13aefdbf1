// sendora-page URL-or-FILE: shows a page that embeds the controls, in a real browser engine.
#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

#include "apps/page/BridgeScheme.h"
#include "apps/page/PageHost.h"

namespace {

constexpr QSize kWindowSize(1024, 768);

QUrl AddressOf(const QString& argument) {
  // An existing path becomes a file URL with an absolute path. Anything else is parsed as typed
  // user input, so a bare host name gets a scheme.
  if (QFileInfo::exists(argument))
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
  return QUrl::fromUserInput(argument);
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes exactly one argument, and it must not be an option. Anything else prints the
  // usage and exits with status 2.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: sendora-page URL-or-FILE\n");
    return 2;
  }
  // This comes before the application object is built, as Qt WebEngine requires for custom URL
  // schemes.
  page::RegisterBridgeScheme();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("sendora-page"));
  const QUrl address = AddressOf(QString::fromLocal8Bit(argv[1]));
  if (!address.isValid()) {
    std::fprintf(stderr, "sendora-page: not an address or a file: %s\n", argv[1]);
    return 2;
  }
  // The default profile name is used, so cookies persist between runs.
  page::PageHost host;
  host.View().resize(kWindowSize);
  // The window title follows the page's title as it changes.
  QObject::connect(&host.Page(), &QWebEnginePage::titleChanged, &host.View(),
                   &QWidget::setWindowTitle);
  host.View().show();
  host.Load(address);
  return application.exec();
}
