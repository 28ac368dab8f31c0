// The pager engine on the virtual clock: steps at the ends, retargets, queued and chained
// requests, jumps with seats, landing by time, returns to rest and resets.

#include "paging_fixture.h"

namespace {

using Phase = LaunchpadPager::Phase;
using Slide = LaunchpadPager::Slide;

// Drives the pager on a virtual clock, with a host that records what it is asked and a layer view
// whose offsets can be read at a chosen instant. A request starts a slide, takes over the running
// one, waits in a queue or springs back. A slide lands by time, 0.535 s after its start, and the
// landing moves the host's page, the view's rest page and the offset together. Timed work needs
// advance, while work posted for the next turn runs with clock.runUntilIdle, so the order of these
// calls decides what a test sees.
class LaunchpadPagerTest : public PagingFixture {};

TEST_F(LaunchpadPagerTest, StepsBeyondTheEndsOrWithOnePageSpringBackWithoutWrapping) {
  struct Case {
    int count, current, delta;
  };
  // With 3 pages the last index is 2, so a step from 2 would aim at 3 and one from 0 at -1. One
  // page or none leaves no neighbour at all.
  for (const Case c : {Case{3, 2, +1}, Case{3, 0, -1}, Case{1, 0, +1}, Case{0, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << c.count << " pages, page " << c.current << ", step " << c.delta);
    attach(c.count, c.current);
    // A strip already at offset 0 goes straight to idle, so it is displaced here to make the
    // returning phase visible.
    view->setOffset(-60);
    EXPECT_TRUE(pager->step(c.delta));
    EXPECT_TRUE(host.startRequests.empty());
    EXPECT_EQ(pager->phase(), Phase::returning);
    advance(0.6);
    EXPECT_EQ(pager->phase(), Phase::idle);
    EXPECT_DOUBLE_EQ(offset(), 0);
    EXPECT_EQ(host.currentPage, c.current);
  }
}

TEST_F(LaunchpadPagerTest, AStepSlidesOnePageAndLandsByTimeAtTheTarget) {
  attach(5, 1);
  EXPECT_TRUE(pager->step(+1));
  EXPECT_EQ(pager->phase(), Phase::settling);
  // The values are target, direction and origin: forward from page 1 to page 2.
  EXPECT_EQ(pager->activeSlide(), (Slide{2, +1, 1}));
  EXPECT_FALSE(pager->seat());
  ASSERT_EQ(view->slideKeys(), QStringList{"launchpadSlide1"});
  // The layer already holds the destination when the slide begins. The animation supplies the
  // position on screen, which is why offset() still lies between the two pages at 0.25 s.
  EXPECT_DOUBLE_EQ(view->carrier()->layer()->sublayerTransform().dx(), -kPageWidth);

  advance(0.25);
  EXPECT_LT(offset(), 0);
  EXPECT_GT(offset(), -kPageWidth);
  // 0.25 + 0.284 = 0.534 s, one millisecond before the landing is due.
  advance(0.284);
  EXPECT_TRUE(host.landings.empty()) << "lands 0.535 s after the start, not when the animation ends";
  advance(0.001);
  EXPECT_EQ(host.landings, std::vector<int>{2});
  EXPECT_EQ(pager->phase(), Phase::idle);
  EXPECT_FALSE(pager->activeSlide());
  EXPECT_EQ(view->restPage(), 2);
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(LaunchpadPagerTest, ARequestNextToTheRunningTargetWithinTheWindowRetargetsTheSlide) {
  attach(5, 0);
  pager->requestSlide(1, +1);
  advance(0.2);
  // Page 2 is one page from the running target 1, so the slide is redirected instead of queued.
  EXPECT_TRUE(pager->requestSlide(2, +1));
  EXPECT_EQ(pager->activeSlide(), (Slide{2, +1, 0})) << "the origin of the first slide stays";
  EXPECT_FALSE(pager->pendingSlide());
  EXPECT_FALSE(pager->seat());
  // The landing time counts again from the retarget. The first landing was due 0.335 s into this
  // advance and would have added page 1 to the list.
  advance(0.535);
  EXPECT_EQ(host.landings, std::vector<int>{2}) << "the retargeted slide's landing is dropped";
  EXPECT_EQ(view->restPage(), 2);
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(LaunchpadPagerTest, ARetargetBackToTheHostsPageIsDoneByThePagerItself) {
  attach(5, 1);
  pager->requestSlide(2, +1);
  advance(0.1);
  // Nothing has landed, so the host still stands at page 1 and has no page change to agree to.
  EXPECT_TRUE(pager->requestSlide(1, -1));
  EXPECT_EQ(host.startRequests.size(), 1u) << "the host is not asked again";
  EXPECT_EQ(pager->activeSlide(), (Slide{1, -1, 1}));
  EXPECT_DOUBLE_EQ(view->carrier()->layer()->sublayerTransform().dx(), 0) << "back to the rest page";
  advance(0.535);
  EXPECT_TRUE(host.landings.empty()) << "the first slide's landing was dropped";
  EXPECT_EQ(host.currentPage, 1);
  EXPECT_EQ(pager->phase(), Phase::idle);
}

TEST_F(LaunchpadPagerTest, ARequestTwoPagesAwayIsQueuedAndRequestedAfterTheLanding) {
  attach(5, 0);
  pager->requestSlide(1, +1);
  advance(0.2);
  // Page 3 is two pages from the running target 1. The false result means that no slide started
  // now, although the request is kept.
  EXPECT_FALSE(pager->requestSlide(3, +1));
  EXPECT_EQ(pager->pendingSlide(), (LaunchpadPager::PendingSlide{3, +1}));
  pager->requestSlide(4, +1);
  EXPECT_EQ(pager->pendingSlide(), (LaunchpadPager::PendingSlide{4, +1})) << "the newest request replaces it";
  advance(0.335);
  EXPECT_EQ(host.landings, std::vector<int>{1});
  // The landing only posts the queued request, so a turn has to run before the host sees it.
  clock.runUntilIdle();
  EXPECT_EQ(host.startRequests.back(), (std::pair<int, int>{4, +1}));
  EXPECT_EQ(pager->seat(), (Slide{4, +1, 1})) << "a jump of three pages from the landed page";
}

TEST_F(LaunchpadPagerTest, AQueuedRequestOnePageFromTheLandedPageChainsWithoutRunningTheFirstLanding) {
  attach(5, 0);
  // With the same timing and an agreeing host, a request for page 2 retargets the slide. The
  // refusal sends it to the queue instead, which the chain needs.
  host.refuseWhileRetargeting = true;
  pager->requestSlide(1, +1);
  advance(0.2);
  EXPECT_FALSE(pager->requestSlide(2, +1));
  advance(0.335);
  // The strip already rests at page 1 while the host has not been told. shownPage covers that gap
  // and is empty again once page 2 lands.
  EXPECT_EQ(pager->shownPage(), 1);
  EXPECT_EQ(view->restPage(), 1);
  EXPECT_EQ(pager->activeSlide(), (Slide{2, +1, 1}));
  EXPECT_TRUE(host.landings.empty());
  advance(0.535);
  EXPECT_EQ(host.landings, std::vector<int>{2});
  EXPECT_FALSE(pager->shownPage());
  EXPECT_EQ(view->restPage(), 2);
}

TEST_F(LaunchpadPagerTest, AJumpSetsASeatStartsOnTheNextTurnAndClearsTheSeatWhenItLands) {
  attach(5, 1);
  int published = 0;
  pager->observe([&] { ++published; });
  pager->requestSlide(4, +1);
  EXPECT_EQ(pager->seat(), (Slide{4, +1, 1}));
  EXPECT_EQ(published, 1);
  // The seat comes one turn before the slide, so observers can place page 4 beside page 1 before
  // anything moves.
  EXPECT_TRUE(view->slideKeys().isEmpty());
  clock.runUntilIdle();
  ASSERT_EQ(view->slideKeys().size(), 1);
  EXPECT_DOUBLE_EQ(view->carrier()->layer()->sublayerTransform().dx(), -kPageWidth) << "looks like a one-page slide";
  advance(0.535);
  EXPECT_FALSE(pager->seat());
  // One publication for setting the seat and one for clearing it.
  EXPECT_EQ(published, 2);
  EXPECT_EQ(view->restPage(), 4);
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(LaunchpadPagerTest, RequestsWhileASeatIsSetAreQueued) {
  attach(5, 0);
  pager->requestSlide(3, +1);
  clock.runUntilIdle();
  // Page 4 is next to the running target 3, yet a seat rules out a retarget because the slots are
  // laid out for the jump from 0 to 3.
  EXPECT_FALSE(pager->requestSlide(4, +1));
  EXPECT_EQ(pager->pendingSlide(), (LaunchpadPager::PendingSlide{4, +1}));
  advance(0.535);
  // Runs the queued request after the landing. From page 3 it is a plain step to page 4.
  clock.runUntilIdle();
  EXPECT_EQ(pager->activeSlide(), (Slide{4, +1, 3}));
}

TEST_F(LaunchpadPagerTest, ReturnToRestWaitsForSlidesAndOnlySetsIdleAtOffsetZero) {
  attach(5, 0);
  pager->requestSlide(1, +1);
  // An unchanged token shows that returnToRest did not replace the running slide with an animation
  // of its own.
  const int token = pager->animationToken();
  pager->returnToRest();
  EXPECT_EQ(pager->animationToken(), token);
  EXPECT_EQ(pager->phase(), Phase::settling);
  advance(0.535);

  pager->returnToRest();
  EXPECT_EQ(pager->phase(), Phase::idle);
  EXPECT_TRUE(view->slideKeys().isEmpty());
}

TEST_F(LaunchpadPagerTest, ResetMotionRunsOrDropsThePendingLandingOnce) {
  for (const bool runLanding : {false, true}) {
    SCOPED_TRACE(runLanding);
    attach(5, 0);
    // The host outlives each round of the loop, so its records are emptied to keep the counts
    // below per round.
    host.landings.clear();
    host.landingsWithoutActions.clear();
    // Page 2 is a jump from page 0, so the reset arrives while the seat is set and the slide has
    // not yet started.
    pager->requestSlide(2, +1);
    pager->resetMotion(runLanding);
    EXPECT_EQ(host.landings, runLanding ? std::vector<int>{2} : std::vector<int>{});
    if (runLanding) {
      EXPECT_TRUE(host.landingsWithoutActions.front());
    }
    EXPECT_FALSE(pager->seat());
    EXPECT_FALSE(pager->activeSlide());
    EXPECT_EQ(pager->phase(), Phase::idle);
    EXPECT_EQ(view->restPage(), runLanding ? 2 : 0) << "rested at the host's page";
    EXPECT_DOUBLE_EQ(offset(), 0);
    // Goes past the posted start and the 0.535 s landing time, so a leftover of either would show.
    advance(1.0);
    EXPECT_EQ(host.landings.size(), runLanding ? 1u : 0u) << "never a second time";
  }
}

TEST_F(LaunchpadPagerTest, ANewSlideRunsTheLandingStillPendingFromTheLastOneOnce) {
  attach(5, 0);
  std::vector<QString> ran;
  pager->beginSlide(1, +1, false, [&] { ran.push_back(kit::Transaction::disableActions() ? "a, no actions" : "a"); });
  // The first landing is still due, so it runs inside this call, with layer actions disabled,
  // before the new slide takes its place.
  pager->beginSlide(2, +1, false, [&] { ran.push_back("b"); });
  EXPECT_EQ(ran, std::vector<QString>{"a, no actions"});
  // The origin is still 0 because these landings only write to the list and do not move the host's
  // page.
  EXPECT_EQ(pager->activeSlide(), (Slide{2, +1, 0}));
  advance(0.535);
  EXPECT_EQ(ran, (std::vector<QString>{"a, no actions", "b"}));
}

TEST_F(LaunchpadPagerTest, WithoutAHostRequestsAndStepsSpringBack) {
  attach(5, 0);
  pager->setHost(std::nullopt);
  view->setOffset(-80);
  EXPECT_FALSE(pager->step(+1));
  EXPECT_EQ(pager->phase(), Phase::returning);
  advance(0.6);
  // The first return ended at offset 0, so the strip is displaced again for the second check.
  view->setOffset(-80);
  EXPECT_FALSE(pager->requestSlide(1, +1));
  EXPECT_EQ(pager->phase(), Phase::returning);
}

TEST_F(LaunchpadPagerTest, DuringAnIconDragSlidesRunFrameDrivenPublishTheTargetAndNeverRetarget) {
  attach(5, 0);
  iconDrag = true;
  pager->requestSlide(1, +1);
  EXPECT_TRUE(view->isFrameDrivenSlideRunning());
  EXPECT_TRUE(view->slideKeys().isEmpty());
  EXPECT_FALSE(pager->slideTarget());
  clock.runUntilIdle();
  EXPECT_EQ(pager->slideTarget(), 1);

  advance(0.1);
  // Page 2 is a neighbour of the target and only 0.1 s have passed, which outside a drag would
  // retarget.
  EXPECT_FALSE(pager->requestSlide(2, +1));
  EXPECT_EQ(pager->pendingSlide(), (LaunchpadPager::PendingSlide{2, +1}));
  advance(0.435);
  EXPECT_EQ(host.landings, std::vector<int>{1}) << "no chain during a drag";
  EXPECT_EQ(pager->activeSlide(), (Slide{2, +1, 1})) << "requested again on the next turn";
  EXPECT_EQ(pager->slideTarget(), 2);
}

TEST_F(LaunchpadPagerTest, AStartWithoutALayerViewLandsAtOnce) {
  attach(5, 0);
  pager->setLayerView(nullptr);
  view.reset();
  // With no layers to animate, the landing runs inside this call and the clock need not move.
  pager->requestSlide(1, +1);
  EXPECT_EQ(host.landings, std::vector<int>{1});
  EXPECT_EQ(pager->phase(), Phase::idle);
}

TEST_F(LaunchpadPagerTest, SlidesAndReturnsKeepTheDisplayAtFullRate) {
  attach(5, 0);
  showLauncherWindow();
  pager->requestSlide(1, +1);
  EXPECT_TRUE(pacer->hasDisplayLink());
  // The display link outlasts the landing at 0.535 s and is released between 0.69 and 0.71 s after
  // the request.
  advance(0.69);
  EXPECT_TRUE(pacer->hasDisplayLink());
  advance(0.02);
  EXPECT_FALSE(pacer->hasDisplayLink());
}

}  // namespace
