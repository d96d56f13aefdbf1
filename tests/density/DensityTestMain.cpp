#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "pixova/Common/Library.h"
#include "tests/density/Screens.h"

// These tests run off screen on a desktop of several screens side by side, one for each
// device pixel ratio they check, so that a window can be put on a screen of any of them and
// moved to another at run time. The screens must exist before the application does.
int main(int argc, char** argv) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() /
      ("sendora-density-screens-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(config);
    out << density_test::ScreensConfiguration();
  }
  const std::string platform = "offscreen:configfile=" + config.string();
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  // Qt's own scaling would multiply every screen's ratio.
  ::unsetenv("QT_SCALE_FACTOR");
  QApplication application(argc, argv);
  std::error_code ignored;
  std::filesystem::remove(config, ignored);
  Pixova::LibraryScope library;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
