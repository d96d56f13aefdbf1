#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "pixova/Common/Library.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  Pixova::LibraryScope library;
  return RUN_ALL_TESTS();
}
