// The closed forms of a landing: the exit curve's durations, the flick's shortened response, the
// spring's settle time and its agreement with the main thread's stepped spring, and progress
// from outside clamped.

#include "window/gesture_landing_curve.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(GestureLandingCurveTest, ExitCurveLastsByDistance) {
  struct Case {
    double from, to, duration;
  } cases[] = {{0.9, 1.0, 0.046}, {0.0, 1.0, 0.23}, {0.5, 1.0, 0.115}, {1.0, 0.0, 0.23}, {0.0, 0.2, 0.046}};
  for (const Case& c : cases) {
    const GestureLandingCurve curve = GestureLandingCurve::exit(2.0, c.from, c.to);
    EXPECT_NEAR(curve.end - curve.start, c.duration, 1e-9) << c.from << "->" << c.to;
    EXPECT_DOUBLE_EQ(curve.value(2.0), c.from);
    EXPECT_DOUBLE_EQ(curve.value(curve.end), c.to);
    // Eased out: more than half the way at half the time.
    const double half = curve.value(2.0 + c.duration / 2);
    EXPECT_GT(std::abs(half - c.from), std::abs(c.to - c.from) / 2);
  }
}

TEST(GestureLandingCurveTest, FlickShortensTheResponseWithinItsBounds) {
  struct Case {
    double response, distance, speed, expected;
  } cases[] = {
      {0.42, 0.8, 4.0, 0.3},    // 1.5 times the remaining time
      {0.42, 0.2, 4.0, 0.12},   // never below the minimum
      {0.42, 0.8, 0.5, 0.42},   // never above the response asked for
      {0.42, 0.8, 0.01, 0.42},  // too slow to count
      {0.3, 1.0, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(gestureFlickResponse(c.response, c.distance, c.speed), c.expected, 1e-9) << c.distance << " at " << c.speed;
  }
}

TEST(GestureLandingCurveTest, SpringSettlesAndAgreesWithTheSteppedSpring) {
  // At rest on the target: no time at all; the curve ends where it starts.
  EXPECT_EQ(gestureSpringSettleTime(0, 0, 10), 0);
  const GestureLandingCurve still = GestureLandingCurve::spring(1.0, 1.0, 1.0, 0.3, 0);
  EXPECT_EQ(still.end, still.start);

  const GestureLandingCurve curve = GestureLandingCurve::spring(0, 0, 1, 0.3, 3.0);
  EXPECT_GT(curve.end, 0.1);
  EXPECT_LT(curve.end, 1.0);
  EXPECT_DOUBLE_EQ(curve.value(curve.end), 1.0);
  // 240 Hz substeps stay within a few hundredths of the exact curve.
  GestureSpringState state{0, 3.0};
  for (int frame = 1; frame <= 12; ++frame) {
    state = stepGestureSpring(state, 1, 0.3, 1.0 / 60);
    EXPECT_NEAR(state.position, curve.value(frame / 60.0), 0.025) << "frame " << frame;
  }
}

TEST(GestureLandingCurveTest, ProgressFromOutsideIsClamped) {
  struct Case {
    double in, out;
  } cases[] = {{-0.1, 0}, {1.2, 1}, {0.4, 0.4}, {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 1}};
  for (const Case& c : cases) EXPECT_EQ(clampGestureProgress(c.in), c.out) << c.in;
}

}  // namespace
