#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "tests/density/Screens.h"
#include "ui/ScrollBarStyle.h"

namespace density_test {
namespace {

// Holds the application's thread pool at its one thread until released, or until kHoldMs
// have passed. Qt's raster engine waits for the fills it hands to that pool, so a paint that
// hands one over cannot end before the hold does: released in time means the paint stayed on
// this thread.
class PoolHold {
 public:
  // Long enough for a banded paint under a sanitizer on a busy machine.
  static constexpr int kHoldMs = 5000;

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

// A scroll area on the screen of `ratio`, tall enough that its bar's groove spans hundreds of
// rows of screen pixels.
void Show(QAbstractScrollArea& area, double ratio) {
  area.resize(200, 500);
  QScrollBar& bar = *area.verticalScrollBar();
  bar.setRange(0, 1000);
  bar.setPageStep(100);
  bar.setValue(300);
  MoveToScreen(area, ratio);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
}

// The area's vertical bar as the screen shows it; whether it was painted without the thread
// pool.
std::pair<QImage, bool> Paint(QAbstractScrollArea& area) {
  PoolHold hold;
  const QImage image = area.verticalScrollBar()->grab().toImage();
  return {image, hold.ReleasedInTime()};
}

class ScrollBarStyleTest : public testing::TestWithParam<double> {};

TEST_P(ScrollBarStyleTest, PaintsOnTheWindowThreadWhatTheApplicationStylePaints) {
  const double ratio = GetParam();
  QAbstractScrollArea banded;
  ui::ScrollBarStyle::Apply(banded);
  Show(banded, ratio);
  // The other left in the application's style.
  QAbstractScrollArea plain;
  Show(plain, ratio);
  const auto* style = qobject_cast<const QProxyStyle*>(banded.verticalScrollBar()->style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->baseStyle()->name(), plain.verticalScrollBar()->style()->name());

  const auto [bandedImage, bandedAlone] = Paint(banded);
  EXPECT_TRUE(bandedAlone) << "the banded paint waited for the thread pool";
  const auto [plainImage, plainAlone] = Paint(plain);
  // The case this style is for: the application style's own paint of such a bar needs the pool.
  EXPECT_FALSE(plainAlone);
  EXPECT_EQ(bandedImage.devicePixelRatio(), ratio);
  EXPECT_EQ(bandedImage, plainImage);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScrollBarStyleTest, testing::ValuesIn(kRatios));
}  // namespace
}  // namespace density_test
