// Trackpad swipes, wheel bursts and mouse drags moving the pager: follow, rubber band, fling
// thresholds, momentum, wheels without phases and the axis probe.

#include "paging_fixture.h"

#include "kit/event.h"

namespace {

using Phase = LaunchpadPager::Phase;
namespace EP = kit::EventPhase;

// Feeds the pager synthetic scroll and drag events on a virtual clock, then checks the row's
// offset, the pager's phase and the page requests that reach the host. Tests advance the clock
// between events because those time steps set the velocities. A tracked gesture is judged at its
// release, while a wheel without phases is judged after a quiet spell. The host records each
// request in startRequests and normally answers by beginning a slide, whose landing moves its
// page. Tests that loop over cases share one pager, so each case ends by resetting its motion and
// letting a second pass.
class PagerInputTest : public PagingFixture {
 protected:
  // Momentum is a separate argument from the gesture phase, so a test can send the events that
  // follow a release, whose gesture phase is already none.
  kit::Event scroll(double dx, double dy, bool precise, int phase, int momentum = EP::none) {
    return kit::Event::scroll(QPointF(10, 10), dx, dy, precise, phase, momentum);
  }

  // A trackpad swipe of `events` changes of `dx` points, 10 ms apart, then the release.
  void swipe(double dx, int events, double dy = 0) {
    // The event marked began opens the gesture and the one marked ended releases it. With changes
    // 10 ms apart, dx sets the speed: -30 moves a full-size row by a fifth, -6 pt, which is 600
    // pt/s.
    pager->handleScroll(scroll(0, 0, true, EP::began));
    for (int i = 0; i < events; ++i) {
      advance(0.01);
      pager->handleScroll(scroll(dx, dy, true, EP::changed));
    }
    advance(0.01);
    pager->handleScroll(scroll(0, 0, true, EP::ended));
  }

  // Drags take their position from the simulated screens, since updateDrag has no argument for it,
  // so set the pointer before the drag call that should see it.
  void pointerAt(double x) { backend.simulatedScreens().setPointerLocation(QPointF(x, 300)); }
};

TEST_F(PagerInputTest, DraggingPastTheLastPageFollowsAQuarterOfTheDistanceAtMostOnePage) {
  attach(3, 2);
  pointerAt(1000);
  pager->beginDrag(0);
  EXPECT_TRUE(pager->hasDragEventMonitor());
  struct Step {
    double mouseX, expectedOffset;
  };
  // The drag starts at x = 1000. At 900 it has moved -100, and a quarter is -25; at 600, -400
  // gives -100; at -1000, -2000 would give -500 but is held to one page width, -400.
  for (const Step s : {Step{900, -25}, Step{600, -100}, Step{-1000, -400}}) {
    advance(0.2);
    pointerAt(s.mouseX);
    // The event reaches the drag through the monitor that is present during it; this test never
    // calls updateDrag itself.
    backend.application().sendEvent(kit::Event::mouse(kit::EventType::leftMouseDragged, QPointF(s.mouseX, 300)));
    EXPECT_DOUBLE_EQ(offset(), s.expectedOffset) << s.mouseX;
  }
  EXPECT_EQ(pager->phase(), Phase::tracking);
  advance(0.2);
  pager->endDrag();
  EXPECT_FALSE(pager->hasDragEventMonitor());
  EXPECT_EQ(pager->phase(), Phase::returning);
  advance(0.6);
  EXPECT_DOUBLE_EQ(offset(), 0);
  EXPECT_TRUE(host.startRequests.empty());
}

TEST_F(PagerInputTest, OnlyTheReleaseVelocityDecidesAMouseDrag) {
  struct Case {
    const char* name;
    double distance, seconds;
    bool pages;
  };
  // The speeds are 175, 300 and 220 pt/s. Only the second pages, although the first covers most of
  // the 400 pt page.
  for (const Case c : {Case{"slow drag over most of a page", 350, 2.0, false},
                       Case{"quick short flick", 30, 0.1, true},
                       Case{"just under the threshold", 22, 0.1, false}}) {
    SCOPED_TRACE(c.name);
    attach(3, 1);
    host.startRequests.clear();
    pointerAt(1000);
    pager->beginDrag(0);
    const int steps = 10;
    // Even steps keep the speed constant up to the release, so the release velocity equals
    // distance divided by seconds.
    for (int i = 1; i <= steps; ++i) {
      advance(c.seconds / steps);
      pointerAt(1000 - c.distance * i / steps);
      pager->updateDrag();
    }
    pager->endDrag();
    if (c.pages) {
      ASSERT_EQ(host.startRequests.size(), 1u);
      EXPECT_EQ(host.startRequests.front(), (std::pair<int, int>{2, +1}));
    } else {
      EXPECT_TRUE(host.startRequests.empty());
      EXPECT_EQ(pager->phase(), Phase::returning);
    }
    pager->resetMotion(false);
    advance(1);
  }
}

TEST_F(PagerInputTest, ATrackpadFlingAboveThreeHundredTimesTheFollowScalePages) {
  struct Case {
    bool compact;
    double dx;  // per 10 ms; travel is a fifth of it, times the follow scale
    bool pages;
  };
  // Compact mode on a 1512 pt screen with 400 pt pages scales both travel and threshold by 400/1512.
  for (const Case c : {Case{false, -16, true}, Case{false, -14, false}, Case{true, -16, true}, Case{true, -14, false}}) {
    SCOPED_TRACE(testing::Message() << "compact " << c.compact << ", dx " << c.dx);
    compactMode = c.compact;
    attach(3, 0);
    host.startRequests.clear();
    swipe(c.dx, 8);
    EXPECT_NEAR(pager->interactionFollowScale(), c.compact ? 400.0 / 1512.0 : 1.0, 1e-9);
    EXPECT_EQ(host.startRequests.size(), c.pages ? 1u : 0u);
    pager->resetMotion(false);
    advance(1);
  }
}

TEST_F(PagerInputTest, MomentumEventsAfterASwipeAreSwallowed) {
  attach(3, 0);
  swipe(-30, 5);
  ASSERT_EQ(host.startRequests.size(), 1u);
  // Lets the slide finish first, so that a later change of offset could only come from the
  // momentum events.
  advance(1);
  const double before = offset();
  for (int i = 0; i < 5; ++i) {
    advance(0.01);
    // An empty result means the pager kept the event; one it does not handle comes back as a
    // value.
    EXPECT_FALSE(pager->handleScroll(scroll(-40, 0, true, EP::none, i == 0 ? EP::began : EP::changed)));
  }
  EXPECT_EQ(host.startRequests.size(), 1u);
  EXPECT_DOUBLE_EQ(offset(), before);
}

TEST_F(PagerInputTest, AVerticalSwipePagesOnceItsProbeReachesFourPointsVertically) {
  attach(3, 0);
  pager->handleScroll(scroll(0, 0, true, EP::began));
  advance(0.01);
  // The probe has gathered 3 points vertically, below the 4 it needs, so the axis is open and the
  // row stays put.
  pager->handleScroll(scroll(-1, -3, true, EP::changed));
  EXPECT_FALSE(pager->trackpadAxis());
  EXPECT_DOUBLE_EQ(offset(), 0);
  advance(0.01);
  // The probe now holds (-2, -6), so vertical wins. Both events count, giving -1.2 pt, and the
  // horizontal part is dropped.
  pager->handleScroll(scroll(-1, -3, true, EP::changed));
  EXPECT_EQ(pager->trackpadAxis(), LaunchpadPager::Axis::vertical);
  EXPECT_DOUBLE_EQ(offset(), -6 * 0.2) << "the whole probe along the chosen axis";
  for (int i = 0; i < 5; ++i) {
    advance(0.01);
    pager->handleScroll(scroll(0, -30, true, EP::changed));
  }
  advance(0.01);
  pager->handleScroll(scroll(0, 0, true, EP::ended));
  EXPECT_EQ(host.startRequests, (std::vector<std::pair<int, int>>{{1, +1}}));
}

TEST_F(PagerInputTest, WheelBurstsPageOnceAfterNinetyMillisecondsOfQuiet) {
  struct Case {
    const char* name;
    double delta;
    bool precise;
    bool handled;
  };
  // The half-line limit applies to each event and not to the sum: four of -0.4 make -1.6 and are
  // still handed back.
  for (const Case c : {Case{"precise device without phases", -3, true, true},
                       Case{"wheel notch", -1, false, true},
                       Case{"half a line", -0.5, false, true},
                       Case{"below half a line", -0.4, false, false}}) {
    SCOPED_TRACE(c.name);
    attach(3, 0);
    host.startRequests.clear();
    for (int i = 0; i < 4; ++i) {
      const auto passed = pager->handleScroll(scroll(0, c.delta, c.precise, EP::none));
      EXPECT_EQ(passed.has_value(), !c.handled);
      advance(0.03);
    }
    // This is 120 ms after the first event but only 30 ms after the last, so each event must
    // restart the quiet wait.
    EXPECT_TRUE(host.startRequests.empty());
    advance(0.09);
    EXPECT_EQ(host.startRequests.size(), c.handled ? 1u : 0u);
    pager->resetMotion(false);
    advance(1);
  }
}

TEST_F(PagerInputTest, WheelEventsDuringASlideAreSwallowedAndAFastSwipeRetargetsIt) {
  attach(5, 0);
  pager->requestSlide(1, +1);
  advance(0.05);
  EXPECT_FALSE(pager->handleScroll(scroll(0, -5, false, EP::none)));
  // Outlasts the 90 ms quiet wait, so a wheel event merely held back would show up here as a
  // second request.
  advance(0.2);
  EXPECT_EQ(host.startRequests.size(), 1u);

  pager->handleScroll(scroll(0, 0, true, EP::began));
  const double before = view->carrier()->layer()->sublayerTransform().dx();
  advance(0.01);
  pager->handleScroll(scroll(-30, 0, true, EP::changed));
  EXPECT_DOUBLE_EQ(view->carrier()->layer()->sublayerTransform().dx(), before) << "the swipe itself moves nothing";
  for (int i = 0; i < 3; ++i) {
    advance(0.01);
    pager->handleScroll(scroll(-30, 0, true, EP::changed));
  }
  advance(0.01);
  pager->handleScroll(scroll(0, 0, true, EP::ended));
  ASSERT_EQ(host.startRequests.size(), 2u);
  // The new request is one page beyond the running slide's target, 1, and not a repeat of it.
  EXPECT_EQ(host.startRequests.back(), (std::pair<int, int>{2, +1}));
  EXPECT_EQ(pager->activeSlide()->target, 2);
}

TEST_F(PagerInputTest, NewInputCatchesTheRowWhileItSpringsBack) {
  attach(3, 1);
  view->setOffset(-120);
  pager->returnToRest();
  advance(0.1);
  const double caught = offset();
  ASSERT_LT(caught, 0);
  ASSERT_GT(caught, -120);
  pointerAt(500);
  pager->beginDrag(0);
  EXPECT_EQ(pager->phase(), Phase::tracking);
  EXPECT_DOUBLE_EQ(offset(), caught);
  // The drag takes the caught offset as its starting input, so the row does not jump when it is
  // grabbed.
  EXPECT_DOUBLE_EQ(pager->input(), caught);
  // A return left running would have reached 0 by now, as the time allowed after the drag past the
  // last page shows.
  advance(0.6);
  EXPECT_DOUBLE_EQ(offset(), caught) << "the stale return does not move it on";
}

}  // namespace
