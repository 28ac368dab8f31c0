// Edit mode's wobble of a tile on the virtual clock: the start delay and the two phases, stale
// steps after a stop, the dragged tile's rest and resumption, and the spring that settles it.

#include "grid/jiggle_animation.h"

#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

// Only the amplitude and the delay vary between tests. The 0.5 and -0.4 are the horizontal and
// vertical shift, which the first phase applies with opposite signs.
JiggleParameters parameters(double amplitude, double delay) { return {amplitude, 0.115, delay, 0.5, -0.4, 0.135}; }

class JiggleTest : public ::testing::Test {
 protected:
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  const QUuid id = QUuid::createUuid();
  const QUuid other = QUuid::createUuid();
  kit::LayerPtr layer = kit::Layer::create();
};

// Each case runs through rest, first tilt and opposite tilt, checked just before and just after
// each change. With a delay of 0.12 the tile rests at 0.115, is in phase 1 from 0.125 to 0.205 and
// in phase 2 at 0.215.
TEST_F(JiggleTest, EachTileStartsAfterItsOwnDelayThenSwings) {
  struct Case {
    double amplitude, delay;
  };
  for (const Case c : {Case{1.5, 0.0}, Case{-1.5, 0.12}, Case{1.5, 0.2}}) {
    JiggleAnimationModifier wobble(id, parameters(c.amplitude, c.delay));
    wobble.attach(layer);
    wobble.setInputs(std::nullopt, true);
    const double start = backend.clock().mediaTime();
    // Moves to a time counted from the start of this case, not from the last step, so the small
    // offsets do not add up.
    auto at = [&](double t) { advance(start + t - backend.clock().mediaTime()); };
    // With no delay there is no moment before the first tilt to look at.
    if (c.delay > 0) {
      at(c.delay - 0.005);
      EXPECT_EQ(wobble.phase(), 0) << c.delay;
      EXPECT_EQ(wobble.rotationDegrees(), 0);
    }
    at(c.delay + 0.005);
    EXPECT_EQ(wobble.phase(), 1) << c.delay;
    // The first tilt goes against the amplitude's sign.
    EXPECT_EQ(wobble.rotationDegrees(), -c.amplitude);
    EXPECT_EQ(wobble.shift(), QPointF(-0.5, 0.4));
    at(c.delay + 0.085);
    EXPECT_EQ(wobble.phase(), 1) << c.delay;
    at(c.delay + 0.095);  // 0.09 s after the first tilt
    EXPECT_EQ(wobble.phase(), 2) << c.delay;
    EXPECT_EQ(wobble.rotationDegrees(), c.amplitude);
    EXPECT_TRUE(layer->animationKeys().contains(JiggleAnimationModifier::kRotationKey));
    EXPECT_TRUE(layer->animationKeys().contains(JiggleAnimationModifier::kShiftKey));
    // The layer is shared by all three cases, so the wobble has to be stopped and settled before
    // the next one attaches to it.
    wobble.setInputs(std::nullopt, false);
    advance(1);
    EXPECT_TRUE(layer->animationKeys().isEmpty()) << "the spring has settled the tile";
  }
}

// Turning off at 0.1 comes before the delay of 0.15 has passed. The steps are still queued on the
// clock; they do nothing because the token has moved on since they were scheduled.
TEST_F(JiggleTest, TurningTheModeOffBeforeTheDelayLeavesTheTileAtRest) {
  JiggleAnimationModifier wobble(id, parameters(1.5, 0.15));
  wobble.attach(layer);
  wobble.setInputs(std::nullopt, true);
  const int started = wobble.token();
  advance(0.1);
  wobble.setInputs(std::nullopt, false);
  EXPECT_GT(wobble.token(), started);
  advance(0.5);
  EXPECT_EQ(wobble.phase(), 0) << "the pending steps saw a stale token";
  EXPECT_TRUE(layer->animationKeys().isEmpty());
}

TEST_F(JiggleTest, APickedUpTileRestsAtOnceAndResumesWhenDropped) {
  JiggleAnimationModifier picked(id, parameters(1.5, 0.05));
  JiggleAnimationModifier neighbour(other, parameters(-1.5, 0.0));
  kit::LayerPtr neighbourLayer = kit::Layer::create();
  picked.attach(layer);
  neighbour.attach(neighbourLayer);
  for (auto* w : {&picked, &neighbour}) w->setInputs(std::nullopt, true);
  // The slower tile starts at 0.05 and reaches phase 2 at about 0.14, so both are swinging by now.
  advance(0.3);
  ASSERT_EQ(picked.phase(), 2);

  // The first input names the dragged tile. Both tiles receive the same value, and only the one
  // whose own id matches comes to rest.
  for (auto* w : {&picked, &neighbour}) w->setInputs(id, true);
  EXPECT_EQ(picked.phase(), 0);
  EXPECT_EQ(picked.rotationDegrees(), 0);
  EXPECT_TRUE(layer->animationKeys().isEmpty()) << "no animation back to rest";
  // Taken while the drag is on and compared after the drop: a changed token would mean that the
  // neighbour had restarted and lost its rhythm.
  const int neighbourToken = neighbour.token();
  EXPECT_EQ(neighbour.phase(), 2);

  for (auto* w : {&picked, &neighbour}) w->setInputs(std::nullopt, true);
  EXPECT_EQ(neighbour.token(), neighbourToken) << "a swinging tile keeps its swing";
  EXPECT_EQ(picked.phase(), 0);
  // Just past the 0.05 delay, which counts from the drop.
  advance(0.06);
  EXPECT_EQ(picked.phase(), 1) << "the dropped tile restarts after its delay";
}

}  // namespace
