#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "pixova/Common/Library.h"
#include "tests/support/ControlProbe.h"

namespace testsupport {

// A control without its window and a temporary folder of real files, for what the control does
// with files whether or not a widget shows them. Pump() drives the control's dispatcher as the
// control's window thread does; a fixture with widgets adds the window system's events.
class ControlFolderFixture : public ::testing::Test {
 protected:
  bool Pump(const std::function<bool()>& done,
            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      PumpOnce();
      if (done()) return true;
    }
    return false;
  }
  virtual void PumpOnce() { probe.dispatcher.ProcessEvents(std::chrono::milliseconds(2)); }

  // An image made by ImageMagick: one colour, or a gradient when `colour` is empty.
  std::filesystem::path Picture(const std::string& name, int width, int height,
                                const std::string& colour = "#ff0000") {
    const std::filesystem::path path = folder / name;
    const std::string fill = colour.empty() ? "gradient:red-blue" : "xc:'" + colour + "'";
    int status = -1;
    RunCommand("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " " +
                   fill + " '" + path.string() + "'",
               &status);
    EXPECT_EQ(status, 0) << "ImageMagick could not make " << name;
    return path;
  }
  std::filesystem::path TextFile(const std::string& name, std::size_t size) {
    const std::filesystem::path path = folder / name;
    WriteFile(path, std::string(size, 'x'));
    return path;
  }

  // The loaders decode pictures; the library stays up until the control and its workers are gone.
  Pixova::LibraryScope library;
  ControlProbe probe;
  dispatch::ScopedCurrent current{probe.dispatcher};
  TempFolder folder;
};

}  // namespace testsupport
