// The control's window sits over its element, whatever the page does.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cmath>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

class PageOverlayTest : public PageFixture {
 protected:
  QWidget* ControlWindow() { return host_->Document()->Controls().front()->Window(); }

  // The element's rectangle as the page lays it out, in the view's pixels.
  QRect ElementPixels() {
    const QStringList box = host_
                                ->RunAndWait(
                                    "(() => { const r = Uploader.getBoundingClientRect();"
                                    " return [r.left, r.top, r.right, r.bottom].join(); })()")
                                .toString()
                                .split(u',');
    const double zoom = host_->Page().zoomFactor();
    const auto pixel = [&](int i) {
      return static_cast<int>(std::lround(box[i].toDouble() * zoom));
    };
    return QRect(pixel(0), pixel(1), pixel(2) - pixel(0), pixel(3) - pixel(1));
  }

  // The colour the view shows at a point of its own.
  QColor ShownAt(const QPoint& point) { return host_->View().grab().toImage().pixelColor(point); }

  bool WindowOverElement() {
    return WaitFor([&] {
      QWidget* window = ControlWindow();
      return window && window->isVisible() && window->geometry() == ElementPixels();
    });
  }
};

TEST_F(PageOverlayTest, TheWindowFollowsItsElementThroughScrollingResizingAndZoom) {
  ASSERT_TRUE(Open("overlay.html"));
  ASSERT_TRUE(WindowOverElement());
  EXPECT_EQ(ControlWindow()->parentWidget(), &host_->View());
  EXPECT_EQ(ControlWindow()->geometry().top(), 300);
  EXPECT_EQ(ControlWindow()->geometry().size(), QSize(400, 240));
  const int left = ControlWindow()->geometry().left();
  // What the view shows there is the control's window, in its BackgroundColor (the padding
  // around the panes).
  EXPECT_EQ(ShownAt(ControlWindow()->geometry().topLeft() + QPoint(2, 2)), QColor(255, 0, 255));

  host_->RunAndWait("window.scrollTo(0, 120)");
  ASSERT_TRUE(WindowOverElement());
  EXPECT_EQ(ControlWindow()->geometry().top(), 180);

  // The element is centred: a window 200 pixels narrower moves it 100 pixels left.
  host_->View().resize(600, 500);
  ASSERT_TRUE(WindowOverElement());
  EXPECT_EQ(ControlWindow()->geometry().left(), left - 100);

  host_->Page().setZoomFactor(1.5);
  ASSERT_TRUE(WindowOverElement());
  EXPECT_EQ(ControlWindow()->geometry().size(), QSize(600, 360));

  // Hidden with its element, shown again with it.
  host_->RunAndWait("Uploader.style.display = 'none'");
  ASSERT_TRUE(WaitFor([&] { return !ControlWindow()->isVisible(); }));
  host_->RunAndWait("Uploader.style.display = 'block'");
  ASSERT_TRUE(WindowOverElement());
}

// An element reaching under the page's scroll bars (a wide element, a narrow or zoomed page)
// leaves them to the page: the window is cut to the area the content shows in.
TEST_F(PageOverlayTest, TheWindowLeavesThePagesScrollBarsToThePage) {
  ASSERT_TRUE(Open("overlay.html"));
  ASSERT_TRUE(WindowOverElement());
  const QColor magenta(255, 0, 255);
  for (const double zoom : {1.0, 1.5}) {
    SCOPED_TRACE(zoom);
    host_->Page().setZoomFactor(zoom);
    host_->RunAndWait("Uploader.width = 2000, Uploader.height = 2000");
    ASSERT_TRUE(WindowOverElement());
    const QStringList client = host_
                                   ->RunAndWait(
                                       "[document.documentElement.clientWidth,"
                                       " document.documentElement.clientHeight].join()")
                                   .toString()
                                   .split(u',');
    const int contentRight = static_cast<int>(std::lround(client[0].toDouble() * zoom));
    const int contentBottom = static_cast<int>(std::lround(client[1].toDouble() * zoom));
    const QSize view = host_->View().size();
    // Both scroll bars are there, each over the element.
    ASSERT_LT(contentRight, view.width());
    ASSERT_LT(contentBottom, view.height());
    ASSERT_GT(ControlWindow()->geometry().right(), view.width());
    ASSERT_GT(ControlWindow()->geometry().bottom(), view.height());
    const QImage shown = host_->View().grab().toImage();
    const int y = ControlWindow()->geometry().top() + 3;
    EXPECT_EQ(shown.pixelColor(contentRight - 3, y), magenta);
    EXPECT_NE(shown.pixelColor((contentRight + view.width()) / 2, y), magenta);
    EXPECT_NE(shown.pixelColor(view.width() / 2, (contentBottom + view.height()) / 2), magenta);
    EXPECT_NE(shown.pixelColor(view.width() - 1, view.height() - 1), magenta);
    // Mouse presses there are the page's too.
    const QWidget* at = host_->View().childAt((contentRight + view.width()) / 2, y);
    EXPECT_FALSE(at && (at == ControlWindow() || ControlWindow()->isAncestorOf(at)));
    host_->RunAndWait("Uploader.width = 400, Uploader.height = 240");
  }
}

}  // namespace
}  // namespace pagetest
