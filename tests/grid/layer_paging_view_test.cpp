// The layer paging view: the slide curve, page and clip frames, animated slides that start on a
// frame boundary and continue a running slide, frame-driven slides and idle rendering.

#include "paging_fixture.h"

#include "grid/page_slide_curve.h"

#include <cmath>

namespace {

// Tests the view that moves the strip of pages, from the slide curve and the frames up to whole
// slides. The view combines a rest page, which places the host layer, with an offset on the
// carrier, which a slide animates. An animated slide takes its start from the frame clock when
// that is known and otherwise begins at once. A frame-driven slide writes the offset on each frame
// instead. The clock helper therefore has to run before a slide whose start should fall on a frame
// boundary.
class LayerPagingViewTest : public PagingFixture {
 protected:
  // A visible launcher window with visible pacing running, so the frame clock is known.
  void runFrameClock() {
    attach(5, 0);
    showLauncherWindow();
    pacer->beginVisiblePacing();
    advance(0.1);
    // A fatal assertion in a helper leaves only the helper, so after a failure here the calling
    // test still goes on.
    ASSERT_TRUE(pacer->isFrameClockValid(clock.mediaTime()));
  }
};

TEST(PageSlideCurveTest, FollowsTheCubicBezierAndClampsOutsideTheUnitInterval) {
  const kit::TimingFunction reference(0, 0.08, 0.39, 1.0);
  // Inputs outside 0 to 1 give exactly 0 or 1, so a frame before the start or after the end cannot
  // push a page past its place.
  EXPECT_EQ(PageSlideCurve::evaluate(-0.5), 0);
  EXPECT_EQ(PageSlideCurve::evaluate(0), 0);
  EXPECT_EQ(PageSlideCurve::evaluate(1), 1);
  EXPECT_EQ(PageSlideCurve::evaluate(1.7), 1);
  double previous = 0;
  for (double p = 0.05; p < 1.0; p += 0.05) {
    const double v = PageSlideCurve::evaluate(p);
    EXPECT_NEAR(v, reference.value(p), 1e-6) << p;
    // Strictly rising samples mean that a sliding page does not pause or move backwards.
    EXPECT_GT(v, previous) << p;
    previous = v;
  }
  EXPECT_EQ(PageSlideCurve::timingFunction().controlPoints(), (std::array<double, 4>{0, 0.08, 0.39, 1.0}));
}

TEST_F(LayerPagingViewTest, ClipsAreNarrowedToTheViewAndTheHostSpansThePages) {
  struct Case {
    std::optional<double> clipWidth;
    int pages, restPage;
    QRectF clipFrame, carrierFrame, hostFrame;
  };
  // A 300 wide clip in the 400 wide view is inset by (400 - 300) / 2 = 50, and the carrier sits at
  // -50 so the pages keep their place. A 500 wide clip is cut to 400. The host starts at -restPage
  // * 400, so page 2 gives -800, and stays one page wide even with no pages.
  const Case cases[] = {
      {std::nullopt, 5, 2, {0, 0, 400, 300}, {0, 0, 400, 300}, {-800, 0, 2000, 300}},
      {300.0, 5, 0, {50, 0, 300, 300}, {-50, 0, 400, 300}, {0, 0, 2000, 300}},
      {500.0, 3, 1, {0, 0, 400, 300}, {0, 0, 400, 300}, {-400, 0, 1200, 300}},
      {std::nullopt, 1, 0, {0, 0, 400, 300}, {0, 0, 400, 300}, {0, 0, 400, 300}},
      {std::nullopt, 0, 0, {0, 0, 400, 300}, {0, 0, 400, 300}, {0, 0, 400, 300}},
  };
  attach();
  // One view goes through all the cases, so a case without a clip also shows that the mask and
  // corner radius of the one before are undone.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, clip " << c.clipWidth.value_or(-1));
    view->setPageCount(c.pages);
    view->setRestPage(c.restPage);
    view->setClip(c.clipWidth ? std::optional(LaunchpadLayerPagingView::Clip{c.clipWidth, 12}) : std::nullopt);
    EXPECT_EQ(view->clipView()->frame(), c.clipFrame);
    EXPECT_EQ(view->carrier()->frame(), c.carrierFrame);
    EXPECT_EQ(view->host()->frame(), c.hostFrame);
    EXPECT_EQ(view->clipView()->layer()->masksToBounds(), c.clipWidth.has_value());
    EXPECT_EQ(view->clipView()->layer()->cornerRadius(), c.clipWidth ? 12 : 0);
  }
}

TEST_F(LayerPagingViewTest, WithoutFrameTimingASlideStartsNowFromTheGivenPosition) {
  attach();
  view->animatedSlide(0, -400);
  advance(0.2);
  // Without frame timing the given position is taken as it is, wherever the running slide stands.
  view->animatedSlide(-100, -800);
  EXPECT_EQ(view->slideKeys(), QStringList{"launchpadSlide2"}) << "the running slide was removed";
  EXPECT_DOUBLE_EQ(offset(), -100);
  ASSERT_TRUE(view->flight());
  EXPECT_DOUBLE_EQ(view->flight()->begin, clock.mediaTime());
  advance(0.25);
  // 0.25 s is half of the 0.5 s slide, and the way from -100 to -800 is 700 long.
  EXPECT_NEAR(offset(), -100 - 700 * PageSlideCurve::evaluate(0.5), 1e-6);
  advance(0.25);
  EXPECT_DOUBLE_EQ(offset(), -800);
}

TEST_F(LayerPagingViewTest, WithFrameTimingASlideStartsTwoFramesAheadAndContinuesARunningOne) {
  runFrameClock();
  const double frame = 1.0 / 120.0;
  advance(0.003);  // between two refreshes
  const double now = clock.mediaTime();
  view->animatedSlide(0, -400);
  // Two frames of 1/120 s after the last refresh, so the start lies on a frame boundary and at
  // most about 16.7 ms ahead.
  const double begin = pacer->lastFrameTimestamp() + 2 * frame;
  ASSERT_TRUE(view->flight());
  EXPECT_NEAR(view->flight()->begin, begin, 1e-9);
  // The layer already holds the destination. Without the backwards fill, page 1 would flash up
  // during the frames before the start.
  EXPECT_EQ(view->carrier()->layer()->animation("launchpadSlide1")->fillMode, kit::FillMode::Backwards);
  EXPECT_DOUBLE_EQ(offset(), 0) << "the start value shows until the animation begins";
  EXPECT_GE(pacer->heartbeatPausedUntil(), now + 0.55);

  advance(0.2);
  view->animatedSlide(-123, -800);
  const double secondBegin = view->flight()->begin;
  // The -123 passed in is not used. The new slide starts where the first one will be at the second
  // start, and the factor 2 turns seconds of a 0.5 s slide into progress.
  const double expectedFrom = -400 * PageSlideCurve::evaluate((secondBegin - begin) * 2);
  EXPECT_NEAR(view->flight()->from, expectedFrom, 1e-9);
  // The first animation has to stay until the second begins, or nothing would move the strip in
  // the frames between.
  EXPECT_EQ(view->slideKeys(), (QStringList{"launchpadSlide1", "launchpadSlide2"}));
  EXPECT_NEAR(offset(), -400 * PageSlideCurve::evaluate((clock.mediaTime() - begin) * 2), 1e-6)
      << "no jump: the running slide shows until the new one begins";

  advance(0.6);
  view->animatedSlide(-800, -1200);
  EXPECT_EQ(view->slideKeys(), QStringList{"launchpadSlide3"}) << "finished keys disappear";
}

TEST_F(LayerPagingViewTest, AFrameDrivenSlideReachesTheDestinationOnTheFirstFrameAfterHalfASecond) {
  attach();
  view->frameDrivenSlide(0, -400);
  EXPECT_DOUBLE_EQ(offset(), 0);
  std::vector<double> seen;
  // The limit of 70 frames ends the loop even if the slide does not stop by itself.
  for (int i = 0; i < 70 && view->isFrameDrivenSlideRunning(); ++i) {
    advance(1.0 / 120.0);
    seen.push_back(offset());
  }
  EXPECT_FALSE(view->isFrameDrivenSlideRunning());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen.back(), -400);
  // The frame before the last is still short of the target, so the slide does not arrive early.
  EXPECT_GT(seen[seen.size() - 2], -400);
  EXPECT_EQ(seen.size(), 61u) << "first frame stores the start, 60 frames of 1/120 s make 0.5 s";
}

TEST_F(LayerPagingViewTest, RestingAtAPageDropsEveryOffset) {
  attach();
  view->animatedSlide(0, -400);
  view->restAtPage(1);
  EXPECT_EQ(view->restPage(), 1);
  EXPECT_TRUE(view->slideKeys().isEmpty());
  EXPECT_FALSE(view->flight());
  EXPECT_DOUBLE_EQ(offset(), 0);
  // The host takes over the page width that the offset gave up: page 1 rests at -400 with offset
  // 0.
  EXPECT_EQ(view->host()->frame().x(), -400);
}

TEST_F(LayerPagingViewTest, IdleRenderingLeavesASlidingPagerAlone) {
  attach();
  showLauncherWindow();
  pager->requestSlide(1, +1);
  pager->renderIfIdle();
  // Idle rendering is refused while the slide runs. The same call after the landing starts the
  // link.
  EXPECT_FALSE(view->isRenderLinkRunning());
  advance(0.6);
  pager->renderIfIdle();
  EXPECT_TRUE(view->isRenderLinkRunning());
  // The link stops by itself, so a single idle call does not keep rendering going.
  advance(0.45);
  EXPECT_FALSE(view->isRenderLinkRunning());
}

}  // namespace
