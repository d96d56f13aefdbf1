#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>

#include "ui/ScrollBarStyle.h"

namespace {

// Holds the application's thread pool at its one thread until released, or until kHoldMs
// have passed. Qt's raster engine waits for the fills it hands to that pool, so a paint that
// hands one over cannot end before the hold does: released in time means the paint stayed on
// this thread.
class PoolHold {
 public:
  static constexpr int kHoldMs = 2000;

  PoolHold() : pool_(*QThreadPool::globalInstance()), most_(pool_.maxThreadCount()) {
    pool_.setMaxThreadCount(1);
    pool_.start([this] {
      started_.release();
      released_in_time_ = release_.tryAcquire(1, kHoldMs);
    });
    started_.acquire();
  }
  ~PoolHold() { pool_.setMaxThreadCount(most_); }

  bool ReleasedInTime() {
    release_.release();
    pool_.waitForDone();
    return released_in_time_;
  }

 private:
  QThreadPool& pool_;
  int most_;
  QSemaphore started_;
  QSemaphore release_;
  bool released_in_time_ = false;
};

// A long bar, so that its groove spans hundreds of rows of screen pixels.
void Configure(QScrollBar& bar) {
  bar.resize(16, 700);
  bar.setRange(0, 1000);
  bar.setPageStep(100);
  bar.setValue(300);
}

// The bar painted at `ratio` screen pixels per layout pixel; whether it was painted without
// the thread pool.
std::pair<QImage, bool> Paint(QScrollBar& bar, double ratio) {
  QImage image(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  PoolHold hold;
  bar.render(&image);
  return {image, hold.ReleasedInTime()};
}

class ScrollBarStyleTest : public testing::TestWithParam<double> {};

TEST_P(ScrollBarStyleTest, PaintsOnTheWindowThreadWhatTheApplicationStylePaints) {
  const double ratio = GetParam();
  QScrollBar plain(Qt::Vertical);
  Configure(plain);
  QScrollBar banded(Qt::Vertical);
  Configure(banded);
  auto* style = new ui::ScrollBarStyle;
  style->setParent(&banded);
  banded.setStyle(style);

  const auto [bandedImage, bandedAlone] = Paint(banded, ratio);
  EXPECT_TRUE(bandedAlone) << "the banded paint waited for the thread pool";
  const auto [plainImage, plainAlone] = Paint(plain, ratio);
  // The case this style is for: the application style's own paint of such a bar needs the pool.
  EXPECT_FALSE(plainAlone);
  EXPECT_EQ(bandedImage, plainImage);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScrollBarStyleTest, testing::Values(1.0, 1.25, 1.5, 2.0));

}  // namespace
