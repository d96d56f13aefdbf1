#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "pixova/Common/Library.h"

// The pane tests drive real widgets; without a display they draw off screen.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  Pixova::LibraryScope library;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
