// Display links on the virtual clock: tick counts, timestamps, pausing and stopping.

#include "kit/display_link.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using Frame = kit::DisplayLink::Frame;

class DisplayLinkTest : public ::testing::Test {
 protected:
  // The callback writes into the caller's vector by reference, so the tests declare the vector
  // before the link and it is destroyed after it.
  std::unique_ptr<kit::DisplayLink> makeLink(double rate, std::vector<Frame>& frames) {
    return std::make_unique<kit::DisplayLink>(clock, clock, rate, [&frames](const Frame& f) { frames.push_back(f); });
  }
  kit::TestBackend backend;
  // Bound to the clock inside backend, so backend must stay declared above it.
  kit::VirtualClock& clock = backend.virtualClock();
};

TEST_F(DisplayLinkTest, TicksOnTheRefreshGridOfItsRate) {
  for (double rate : {60.0, 120.0}) {
    SCOPED_TRACE(rate);
    std::vector<Frame> frames;
    auto link = makeLink(rate, frames);
    const double startedAt = clock.mediaTime();
    link->start();
    clock.advance(1.0);
    link->stop();

    ASSERT_EQ(frames.size(), static_cast<size_t>(rate));
    const double period = 1.0 / rate;
    // The first grid point after the start, on a grid counted from time 0 and not from start(). A
    // start at 1.5013 s with rate 120 gives floor(180.156) + 1 = 181, and 181 / 120 = 1.50833 s.
    // The 1e-6 lets a start that rounding left just under a grid point count as on it.
    const double first = (std::floor(startedAt / period + 1e-6) + 1) * period;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_NEAR(frames[i].timestamp, first + static_cast<double>(i) * period, 1e-9) << i;
      EXPECT_NEAR(frames[i].duration(), period, 1e-9);
    }
    EXPECT_GT(frames.front().timestamp, startedAt);
    EXPECT_LE(frames.back().timestamp, startedAt + 1.0 + 1e-9);
    clock.advance(0.5);
    EXPECT_EQ(frames.size(), static_cast<size_t>(rate));
    clock.advance(0.0013);  // off the grid, for the next rate
  }
}

TEST_F(DisplayLinkTest, LinksOfTheSameRateTickTogetherAndTheCallbackSeesItsTimestampAsNow) {
  std::vector<Frame> a, b;
  auto first = makeLink(120, a);
  first->start();
  // Puts the second start inside a period of 8.33 ms; links that counted from their own starts
  // would tick 3.1 ms apart.
  clock.advance(0.0031);
  std::vector<double> nowInCallback;
  kit::DisplayLink second(clock, clock, 120, [&](const Frame& f) {
    b.push_back(f);
    nowInCallback.push_back(clock.mediaTime());
  });
  second.start();
  clock.advance(0.1);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(a.back().timestamp, b.back().timestamp);
  EXPECT_NEAR(nowInCallback.back(), b.back().timestamp, 1e-9);
  EXPECT_EQ(second.lastFrame().timestamp, b.back().timestamp);
}

TEST_F(DisplayLinkTest, PausedOrStoppedLinksDoNotTickAndMayStopThemselves) {
  std::vector<Frame> frames;
  auto link = makeLink(60, frames);
  link->setPaused(true);
  link->start();
  clock.advance(0.1);
  EXPECT_TRUE(frames.empty());
  link->setPaused(false);
  clock.advance(0.1);
  // 0.1 s at 60 ticks a second; the ticks missed while paused are not made up.
  EXPECT_EQ(frames.size(), 6u);

  int ticks = 0;
  std::unique_ptr<kit::DisplayLink> selfStopping;
  selfStopping = std::make_unique<kit::DisplayLink>(clock, clock, 120, [&](const Frame&) {
    // 0.1 s would hold 12 ticks, so a count that stays at 3 shows that none follows the
    // destruction.
    if (++ticks == 3) selfStopping.reset();  // destroyed inside its own callback
  });
  selfStopping->start();
  clock.advance(0.1);
  EXPECT_EQ(ticks, 3);
  link->stop();
  // Neither the stopped nor the destroyed link may leave a timer on the clock.
  EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(DisplayLinkTest, PreferredRateAndScreenRateSetTheInterval) {
  std::vector<Frame> frames;
  auto link = makeLink(120, frames);
  link->setPreferredFramesPerSecond(60);
  EXPECT_NEAR(link->frameInterval(), 1.0 / 60, 1e-12);
  link->setPreferredFramesPerSecond(240);  // above the screen's rate
  EXPECT_NEAR(link->frameInterval(), 1.0 / 120, 1e-12);
  link->setPreferredFramesPerSecond(0);
  link->setRefreshRate(60);
  link->start();
  clock.advance(0.5);
  // A preference of 0 leaves the screen's rate in charge: 0.5 s at 60 gives 30 ticks, at 120 it
  // would give 60.
  EXPECT_EQ(frames.size(), 30u);

  auto forScreen = kit::DisplayLink::forScreen(backend.simulatedScreens().screens().front(), [](const Frame&) {});
  EXPECT_EQ(forScreen->refreshRate(), 120);
}

}  // namespace
