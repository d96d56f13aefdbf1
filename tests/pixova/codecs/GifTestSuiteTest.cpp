// Every file of the GIF test suite that Debian ships with gdk-pixbuf's installed tests, made
// by that suite's own encoder (which writes what other encoders do not: 12-bit codes from
// the first one, deferred clears, empty and oversized images). Each file's .conf names the
// pictures a viewer shows: RGBA canvases of the logical screen, one for each displayed
// frame, with nothing drawn where no image covers the screen.
//
// A frame of ours is one image at its place on the screen, so the format's rule to compare
// by is: where the image is opaque, the canvas it is shown on has its colour; where the
// first image is transparent, the first canvas is too (nothing lies under it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/MetaData.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kSuite = "/usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite";

// The files of the suite that the library refuses by its own rules, each with the rule.
const std::map<std::string, std::string> kRefused = {
    {"image-outside-bg", "an image reaching beyond the logical screen is damage"},
    {"image-overlap-bg", "an image reaching beyond the logical screen is damage"},
    {"image-zero-width", "an image of no pixels is damage"},
    {"image-zero-height", "an image of no pixels is damage"},
    {"image-zero-size", "an image of no pixels is damage"},
    {"no-data", "a file without an image has no frame to show"},
};

// A .conf file: its sections, each a map of keys to values.
using Conf = std::map<std::string, std::map<std::string, std::string>>;

Conf ReadConf(const fs::path& path) {
  Conf conf;
  std::ifstream in(path);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const auto equals = line.find(" = ");
    if (equals != std::string::npos) {
      conf[section][line.substr(0, equals)] = line.substr(equals + 3);
    } else if (line.back() == '=') {
      conf[section][line.substr(0, line.find_last_not_of(" =") + 1)] = "";
    }
  }
  return conf;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::int32_t IntItem(MetaData& metaData, MetaDataItemId id, std::int32_t frame = -1) {
  MetaDataItem item(id, frame);
  EXPECT_TRUE(metaData.GetItem(item));
  return item.Get<std::int32_t>();
}

// One decoded frame as RGBA rows, each pixel its palette entry.
Bytes FrameRgba(MetaData& metaData, std::int32_t frame) {
  MetaDataItem item(ItemFrame, frame);
  EXPECT_TRUE(metaData.GetItem(item));
  const auto bitmap = item.Get<std::shared_ptr<BitmapData>>();
  const std::uint32_t bits = GetPixelFormatSize(bitmap->GetPixelFormat());
  EXPECT_TRUE(IsIndexedPixelFormat(bitmap->GetPixelFormat()));
  const ColorMap& palette = *bitmap->GetColorMap();
  Bytes rgba;
  for (std::uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const std::uint8_t* row = bitmap->GetScanlineRef(y);
    for (std::uint32_t x = 0; x < bitmap->GetWidth(); ++x) {
      const std::uint32_t bit = x * bits;
      const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      const std::uint32_t argb = palette.GetEntryArgb(index);
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                   static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
    }
  }
  return rgba;
}

// Compares frame `frame` of ours with `canvas` (screen-sized RGBA) by the rule above; returns
// how many pixels break it and describes the first.
int CountBrokenPixels(MetaData& metaData, std::int32_t frame, const Bytes& canvas,
                      std::uint32_t screenWidth, std::uint32_t screenHeight, std::string& first) {
  const Bytes ours = FrameRgba(metaData, frame);
  const auto width = static_cast<std::uint32_t>(IntItem(metaData, ItemWidth, frame));
  const auto height = static_cast<std::uint32_t>(IntItem(metaData, ItemHeight, frame));
  const auto left = static_cast<std::uint32_t>(IntItem(metaData, ItemFrameLeft, frame));
  const auto top = static_cast<std::uint32_t>(IntItem(metaData, ItemFrameTop, frame));
  int broken = 0;
  for (std::uint32_t y = 0; y < height && top + y < screenHeight; ++y) {
    for (std::uint32_t x = 0; x < width && left + x < screenWidth; ++x) {
      const std::uint8_t* a = &ours[(std::size_t{y} * width + x) * 4];
      const std::uint8_t* b = &canvas[(std::size_t{top + y} * screenWidth + left + x) * 4];
      const bool opaqueDiffers = a[3] == 255 && !std::equal(a, a + 4, b);
      const bool uncovered = a[3] == 0 && frame == 0 && b[3] != 0;
      if (!opaqueDiffers && !uncovered) continue;
      if (broken++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "pixel %u,%u: ours %02x%02x%02x%02x, shown %02x%02x%02x%02x", left + x,
                      top + y, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
        first = text;
      }
    }
  }
  return broken;
}

class GifTestSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fs::is_directory(kSuite)) return;
    if (pixova_test::TestDataRequired()) {
      FAIL() << kSuite << " is missing: scripts/install-deps installs gdk-pixbuf-tests";
    }
    GTEST_SKIP() << kSuite << " is absent (gdk-pixbuf-tests)";
  }

  LibraryScope library_;
};

TEST_F(GifTestSuiteTest, EveryFileDecodesAsTheSuiteShowsIt) {
  std::set<fs::path> confs;
  for (const auto& entry : fs::directory_iterator(kSuite)) {
    if (entry.path().extension() == ".conf") confs.insert(entry.path());
  }
  // The suite holds some 80 files; fewer says the folder is not the suite.
  ASSERT_GT(confs.size(), 50u);
  int compared = 0;
  for (const fs::path& confPath : confs) {
    const std::string name = confPath.stem();
    SCOPED_TRACE(name);
    Conf conf = ReadConf(confPath);
    auto& config = conf["config"];
    const std::vector<std::string> frames = SplitCommas(config["frames"]);
    const std::string gif = (kSuite / config["input"]).string();
    std::unique_ptr<MetaData> metaData;
    try {
      metaData = MetaData::CreateRead(gif.c_str());
    } catch (const MediaCorruptedException&) {
      // A refusal is right where the suite expects no picture or the library's rules say so.
      EXPECT_TRUE(frames.empty() || kRefused.contains(name)) << "refused";
      continue;
    }
    if (frames.empty()) continue;  // others refuse it; showing what it holds is no fault
    const auto screenWidth = static_cast<std::uint32_t>(std::stoul(config["width"]));
    const auto screenHeight = static_cast<std::uint32_t>(std::stoul(config["height"]));
    const std::int32_t ours = IntItem(*metaData, ItemFrameCount);
    if (kRefused.contains(name)) {
      EXPECT_THROW(FrameRgba(*metaData, 0), MediaCorruptedException) << kRefused.at(name);
      continue;
    }
    // Where several images make one displayed frame, only the last image of the file is
    // surely drawn last, on the last canvas.
    std::vector<std::pair<std::int32_t, std::string>> pairs;
    if (static_cast<std::size_t>(ours) == frames.size()) {
      for (std::int32_t k = 0; k < ours; ++k) pairs.emplace_back(k, frames[k]);
    } else {
      pairs.emplace_back(ours - 1, frames.back());
    }
    for (const auto& [frame, canvasName] : pairs) {
      const std::string pixels = (kSuite / conf[canvasName]["pixels"]).string();
      const Bytes canvas = pixova_test::ReadFileBytes(pixels);
      ASSERT_EQ(canvas.size(), std::size_t{screenWidth} * screenHeight * 4) << pixels;
      std::string first;
      EXPECT_EQ(CountBrokenPixels(*metaData, frame, canvas, screenWidth, screenHeight, first), 0)
          << "frame " << frame << ", first " << first;
      ++compared;
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace Pixova
