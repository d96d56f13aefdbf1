// The page host's tests run in one QApplication, offscreen, as a browser runs its pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "apps/page/BridgeScheme.h"

#if defined(__SANITIZE_ADDRESS__)
// The browser engine deletes some of its own objects with a size that is not the size they
// were made with, deep inside libQt6WebEngineCore; AddressSanitizer would stop every page
// test at its first page. Only this check is off, and only in this program.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The engine's sandbox refuses to run as root.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  page::RegisterBridgeScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
