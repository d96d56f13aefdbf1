// The floor for the control window's start-up: a Qt Widgets program that shows an empty
// 900 x 600 window and says so once its event loop runs, as `sendora window --json` says
// InitComplete after its deferred initialisation.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(900, 600);
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("{\"event\":\"InitComplete\"}");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
