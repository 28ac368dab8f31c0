// The horizontal scroll view: wheel deltas, clamping, the initial offset, the edge fades and the
// pixels its mask leaves.

#include "kit/compositor.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

// Drives a scroll view through wheel events and direct offset requests, then reads back the
// offset, the document's frame, the fade fractions and rendered alpha. The fixture's helper hands
// out views that are already laid out, because the reachable offsets depend on both the visible
// and the document width. The test of the pending offset builds its own view, since it needs one
// without widths.
class ScrollViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<kit::ScrollView> makeScroll(double width, double documentWidth) {
    auto scroll = std::make_shared<kit::ScrollView>();
    scroll->setFrame(QRectF(0, 0, width, 44));
    auto document = std::make_shared<kit::View>();
    document->layer()->setBackgroundColor(Qt::red);
    scroll->setDocumentView(document);
    scroll->setDocumentWidth(documentWidth);
    scroll->layoutSubtreeIfNeeded();
    return scroll;
  }
  // Lives in the fixture, so it exists before a test body creates its views and outlasts those the
  // body holds.
  kit::TestBackend backend;
};

TEST_F(ScrollViewTest, EveryWheelEventScrollsSidewaysAndIsConsumed) {
  struct Case {
    const char* what;
    double dx, dy;
    bool precise;
    double delta;
  };
  // The larger magnitude picks the axis: for (1, -10) the vertical one wins and gives -10 * 2 =
  // -20, while the notched -3 gives -3 * 6 = -18.
  const Case cases[] = {
      {"notched vertical wheel: six times", 0, -3, false, -18},
      {"precise vertical swipe: twice", 1, -10, true, -20},
      {"mostly horizontal: unchanged", -7, 2, true, -7},
      {"equal magnitudes count as horizontal", 4, -4, true, 4},
      {"no delta", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    const kit::Event event = kit::Event::scroll(QPointF(10, 10), c.dx, c.dy, c.precise);
    EXPECT_DOUBLE_EQ(kit::ScrollView::wheelDelta(event), c.delta) << c.what;
    auto scroll = makeScroll(200, 1000);
    // Starting at 100 in a range of 0 to 800 leaves room both ways, so clamping can't hide a wrong
    // delta.
    scroll->scrollTo(100);
    EXPECT_TRUE(scroll->scrollWheel(event)) << c.what;
    // The offset moves by minus the delta: a negative delta shows more of the end.
    EXPECT_DOUBLE_EQ(scroll->offsetX(), 100 - c.delta) << c.what;
  }
  // A row that fits still takes the event, and stays at 0.
  auto fits = makeScroll(200, 150);
  EXPECT_TRUE(fits->scrollWheel(kit::Event::scroll(QPointF(10, 10), 0, -5, false)));
  EXPECT_EQ(fits->offsetX(), 0);
}

TEST_F(ScrollViewTest, RequestsAreClampedAndTheInitialOffsetWaitsForWidths) {
  auto scroll = makeScroll(200, 500);
  // The largest offset is 500 - 200 = 300. NaN comes right after 900 on the same view, so its 0 is
  // a real move from 300.
  for (const auto& [request, expected] : std::vector<std::pair<double, double>>{
           {-20, 0}, {120, 120}, {900, 300}, {std::nan(""), 0}}) {
    scroll->scrollTo(request);
    EXPECT_DOUBLE_EQ(scroll->offsetX(), expected) << request;
    EXPECT_DOUBLE_EQ(scroll->documentView()->frame().x(), -expected);
  }
  auto later = std::make_shared<kit::ScrollView>();
  later->setDocumentView(std::make_shared<kit::View>());
  later->setInitialOffsetX(80);
  later->layoutSubtreeIfNeeded();  // no widths yet: still pending
  EXPECT_EQ(later->offsetX(), 0);
  later->setFrame(QRectF(0, 0, 100, 44));
  later->setDocumentWidth(400);
  later->layoutSubtreeIfNeeded();
  EXPECT_EQ(later->offsetX(), 80);
  // Were the initial offset still pending, the forced layout below would bring back 80.
  later->scrollTo(0);
  later->setNeedsLayout();
  later->layoutSubtreeIfNeeded();
  EXPECT_EQ(later->offsetX(), 0);  // taken once
}

TEST_F(ScrollViewTest, EdgesFadeOnlyWhereMoreOfTheDocumentLies) {
  struct Case {
    const char* what;
    double width, documentWidth, offset, fadeWidth;
    double left, right;
  };
  // A fraction is fade width over view width: 40 / 200 = 0.2, while 40 / 60 exceeds the cap of
  // 0.5. Hidden content of half a point or less gets no fade: at 399.6 of 400, only 0.4 remains.
  const Case cases[] = {
      {"fits", 200, 200.5, 0, 40, 0, 0},
      {"at the start: only the right edge", 200, 600, 0.5, 40, 0, 0.2},
      {"in between: both", 200, 600, 100, 40, 0.2, 0.2},
      {"within half a point of the end: only the left", 200, 600, 399.6, 40, 0.2, 0},
      {"a wide fade is capped at half the width", 60, 600, 100, 40, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    auto scroll = makeScroll(c.width, c.documentWidth);
    scroll->setEdgeFades(true, c.fadeWidth);
    scroll->scrollTo(c.offset);
    EXPECT_DOUBLE_EQ(scroll->edgeFadeFractions().first, c.left) << c.what;
    EXPECT_DOUBLE_EQ(scroll->edgeFadeFractions().second, c.right) << c.what;
    EXPECT_EQ(scroll->layer()->mask() != nullptr, c.left > 0 || c.right > 0) << c.what;
  }
  // The mask's pixels: the right edge fades out, the middle shows the document.
  auto scroll = makeScroll(200, 600);
  scroll->setEdgeFades(true, 40);
  kit::Compositor compositor;
  // The offset is still 0, so only x from 160 to 200 fades, and pixel 2 stays opaque.
  const QImage image = compositor.renderToImage(*scroll->layer(), QSize(200, 44), 0);
  EXPECT_EQ(qAlpha(image.pixel(100, 20)), 255);
  EXPECT_LT(qAlpha(image.pixel(198, 20)), 40);
  EXPECT_EQ(qAlpha(image.pixel(2, 20)), 255);
}

}  // namespace
