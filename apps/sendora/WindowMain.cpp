// sendora-window: the control alone in a top-level window, its parameters from the command
// line as a page would give them. `sendora window` runs this program, so that the other
// commands start without loading the window system's libraries.
#include <QApplication>
#include <cstdio>
#include <string>
#include <string_view>

#include "apps/sendora/DesktopWindow.h"
#include "apps/sendora/PageParameters.h"
#include "apps/sendora/WindowSession.h"
#include "control/Sendora3.h"
#include "pixova/Common/Library.h"
#include "platform/dispatch/QtDispatcher.h"

namespace {

constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 600;
constexpr int kMaxSide = 16384;

int Usage() {
  std::fprintf(stderr, "usage: sendora window [--set NAME=VALUE]... [--size WxH] [--json]\n");
  return 2;
}

bool ParseSize(std::string_view text, int& width, int& height) {
  const std::string copy(text);
  char end = 0;
  return std::sscanf(copy.c_str(), "%dx%d%c", &width, &height, &end) == 2 && width > 0 &&
         height > 0 && width <= kMaxSide && height <= kMaxSide;
}

}  // namespace

int main(int argc, char** argv) {
  com::PropertyBag parameters;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--set" && has_value) {
      std::string error;
      if (!sendora_cli::AddPageParameter(argv[++i], parameters, error)) {
        std::fprintf(stderr, "sendora window: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--size" && has_value) {
      if (!ParseSize(argv[++i], width, height)) {
        std::fprintf(stderr, "sendora window: --size takes WIDTHxHEIGHT in pixels, got '%s'\n",
                     argv[i]);
        return 2;
      }
    } else if (arg == "--json") {
      json = true;
    } else {
      return Usage();
    }
  }

  // The debug window is a browser engine's view, which asks for this before the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("sendora"));
  Pixova::LibraryScope library;
  dispatch::QtDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  auto control = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher);
  control->Load(parameters);

  int status = 0;
  {
    sendora_cli::WindowSession session(*control, json);
    // After the session's sink: the window's answer to BeforeUpload is the one that counts.
    sendora_cli::DesktopWindow window(*control);
    window.ResizeControl(width, height);
    session.QuitWhenClosed(window);
    window.show();
    status = QApplication::exec();
    // A running upload is stopped before the window goes; its body files go with the control.
    control->Uploads().Shutdown();
  }
  return status;
}
