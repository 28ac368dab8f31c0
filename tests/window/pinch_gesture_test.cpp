// The pinch recognizer on synthetic trackpad frames (touches on a circle of a given radius) and
// the virtual clock: the discrete thresholds per sensitivity, the time limit and cool-down, the
// interactive release rule (commit, flick, cancel, reversal), finger-lift rebasing, one coalesced
// progress update, the start radii and frames that count no touches.

#include "window/pinch_gesture_manager.h"

#include "kit/multitouch_reader.h"
#include "kit/test_backend.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Direction = PinchGestureManager::Direction;

class PinchGestureTest : public ::testing::Test {
 protected:
  void make() {
    PinchGestureManager::Services s;
    s.enableTrackpadGestures = [] { return true; };
    s.dynamicGestureAnimation = [this] { return dynamic; };
    s.requireFiveFingerGestures = [this] { return requireFive; };
    s.enablePinchOpenGesture = [] { return true; };
    s.enableSpreadCloseGesture = [] { return true; };
    s.gestureSensitivityIndex = [this] { return sensitivity; };
    s.hasApplicationDelegate = [] { return true; };
    s.hasVisibleWindow = [this] { return windowVisible; };
    s.beginInteractive = [this](Direction d) { calls << (d == Direction::open ? "begin open" : "begin close"); };
    s.endInteractive = [this](bool commit, double progress, double) {
      calls << QStringLiteral("end %1 %2").arg(commit ? "commit" : "cancel").arg(progress, 0, 'f', 2);
    };
    s.presenterIsTracking = [] { return true; };
    s.presenterIsIdle = [] { return true; };
    s.setTargetProgress = [this](double p) { progress << p; };
    s.isMainWindowVisible = [this] { return windowVisible; };
    s.openWindow = [this] { calls << "open"; };
    s.closeWindow = [this] { calls << "close"; };
    s.log = [this](const QString& line) { lines << line; };
    manager = std::make_unique<PinchGestureManager>(reader, std::move(s));
    manager->setEnabled(true);
  }
  // A frame of `fingers` touches at `radius`, `seconds` after the previous one.
  void frame(int fingers, double radius, double seconds = 0.02) {
    backend.virtualClock().advance(seconds);
    reader.deliver(kit::MultitouchReader::pinchFrame(fingers, radius / 0.2, backend.virtualClock().mediaTime()));
    backend.virtualClock().runUntilIdle();
  }
  void lift() {
    reader.deliver({});
    backend.virtualClock().runUntilIdle();
  }

  kit::TestBackend backend;
  kit::MultitouchReader reader;
  std::unique_ptr<PinchGestureManager> manager;
  bool dynamic = false;
  bool requireFive = false;
  bool windowVisible = false;
  int sensitivity = 2;
  QStringList calls;
  QStringList lines;
  QList<double> progress;
};

TEST_F(PinchGestureTest, DiscreteThresholdsFollowTheSensitivity) {
  struct Case {
    int sensitivity;
    double justShort;  // radius from 0.2 that does not fire yet
    double fires;
  };
  const Case cases[] = {{0, 0.101, 0.099}, {1, 0.126, 0.124}, {2, 0.151, 0.149}, {3, 0.176, 0.174},
                        {4, 0.176, 0.174}, {9, 0.176, 0.174}, {-3, 0.101, 0.099}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensitivity);
    calls.clear();
    sensitivity = c.sensitivity;
    make();
    frame(5, 0.2);
    frame(5, c.justShort);
    EXPECT_TRUE(calls.isEmpty());
    frame(5, c.fires);
    EXPECT_EQ(calls, QStringList{"open"});
  }
  // A spread closes a shown window; at the middle sensitivity it needs a factor of 1.25.
  calls.clear();
  sensitivity = 2;
  windowVisible = true;
  make();
  frame(4, 0.2);
  frame(4, 0.249);
  EXPECT_TRUE(calls.isEmpty());
  frame(4, 0.251);
  EXPECT_EQ(calls, QStringList{"close"});
}

TEST_F(PinchGestureTest, DiscreteTimeLimitAndCooldown) {
  make();
  frame(5, 0.2);
  frame(5, 0.17, 0.5);
  frame(5, 0.14, 0.41);  // 0.91 s after the start: dropped, not fired
  EXPECT_TRUE(calls.isEmpty());
  frame(5, 0.12);  // below the start radius: none started
  frame(5, 0.2);
  frame(5, 0.14);
  EXPECT_EQ(calls, QStringList{"open"});
  // Frames within 0.6 s of a gesture are ignored.
  frame(5, 0.2, 0.1);
  frame(5, 0.1, 0.1);
  EXPECT_EQ(calls.size(), 1);
  frame(5, 0.2, 0.45);
  frame(5, 0.14);
  EXPECT_EQ(calls.size(), 2);
}

TEST_F(PinchGestureTest, InteractiveReleaseCommitsOrCancelsByProgressVelocityAndDirection) {
  struct Case {
    double stepPerFrame;  // progress per 10 ms frame
    double peak;
    double releaseAt;
    const char* end;
  };
  const Case cases[] = {
      {0.025, 0.35, 0.35, "end commit 0.35"},  // a flick at about 2.5 per second
      {0.015, 0.35, 0.35, "end cancel 0.35"},  // too slow at 1.5 per second
      {0.02, 0.45, 0.45, "end commit 0.45"},
      {0.02, 0.60, 0.45, "end cancel 0.45"},  // moved back by more than 0.1
  };
  dynamic = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    calls.clear();
    make();
    // Progress p at radius 0.2 − 0.1 × p for a start at 0.2 (travel fraction 0.5).
    frame(5, 0.2, 1);
    frame(5, 0.185, 0.01);
    double p = 0.15;
    while (p + 1e-9 < c.peak) {
      p = std::min(c.peak, p + c.stepPerFrame);
      frame(5, 0.2 - 0.1 * p, 0.01);
    }
    while (p - 1e-9 > c.releaseAt) {
      p = std::max(c.releaseAt, p - 0.05);
      frame(5, 0.2 - 0.1 * p, 0.01);
    }
    lift();
    EXPECT_EQ(calls, (QStringList{"begin open", c.end}));
  }
}

TEST_F(PinchGestureTest, LiftingAFingerKeepsTheProgressAndFreezesTheDecision) {
  dynamic = true;
  make();
  frame(5, 0.2);
  frame(5, 0.18, 0.01);
  frame(5, 0.15, 0.01);  // progress 0.5
  progress.clear();
  frame(4, 0.16, 0.01);  // one finger lifted: rebased, nothing published
  EXPECT_TRUE(progress.isEmpty());
  frame(4, 0.16, 0.01);
  ASSERT_EQ(progress.size(), 1);
  EXPECT_NEAR(progress.last(), 0.5, 1e-4);
  ASSERT_TRUE(manager->candidate());
  EXPECT_TRUE(manager->candidate()->decisionFrozen);
  // The decision stays at what it was before the lift.
  frame(4, 0.19, 0.01);
  EXPECT_NEAR(manager->candidate()->decisionProgress, 0.5, 1e-4);
  // Two fingers at once end the gesture: it commits on the frozen decision and hands over the
  // last progress.
  frame(2, 0.2, 0.01);
  EXPECT_EQ(calls.last(), "end commit 0.22");
  EXPECT_FALSE(manager->candidate());
}

TEST_F(PinchGestureTest, ProgressReachesTheMainQueueCoalesced) {
  dynamic = true;
  make();
  frame(5, 0.2);
  frame(5, 0.185, 0.01);
  progress.clear();
  // Three frames before the main queue gets a turn.
  for (const double r : {0.18, 0.17, 0.16}) reader.deliver(kit::MultitouchReader::pinchFrame(5, r / 0.2, 0));
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(progress.size(), 1);
  EXPECT_NEAR(progress.first(), 0.4, 1e-4);
  // Stop during an armed gesture cancels it with the last progress.
  manager->stop();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(calls.last(), "end cancel 0.40");
}

TEST_F(PinchGestureTest, StartRadiiTouchCountsAndFramesWithoutNumbers) {
  dynamic = true;
  make();
  frame(5, 0.1);  // below 0.14 while the window is hidden
  EXPECT_FALSE(manager->candidate());
  windowVisible = true;
  frame(5, 0.1);  // a spread may close the shown window from 0.05
  EXPECT_TRUE(manager->candidate());
  lift();

  for (const int fingers : {3, 7}) {
    frame(fingers, 0.2);
    EXPECT_FALSE(manager->candidate()) << fingers;
  }
  requireFive = true;
  frame(4, 0.2);
  EXPECT_FALSE(manager->candidate());
  frame(5, 0.2);
  EXPECT_TRUE(manager->candidate());
  lift();

  // Touches breaking or leaving do not count; hovering and lingering do.
  kit::TouchFrame touches = kit::MultitouchReader::pinchFrame(5, 1, 0);
  touches[0].state = kit::TouchState::breaking;
  touches[1].state = kit::TouchState::leaving;
  touches[2].state = kit::TouchState::hovering;
  reader.deliver(touches);
  EXPECT_FALSE(manager->candidate());
  touches[0].state = touches[1].state = kit::TouchState::lingering;
  touches[3].x = std::nanf("");
  reader.deliver(touches);
  EXPECT_FALSE(manager->candidate());  // one of them has no position
  touches[3].x = 0.7f;
  reader.deliver(touches);
  EXPECT_TRUE(manager->candidate());
}

}  // namespace
