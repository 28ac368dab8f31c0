// The shared entrance progress the tiles follow while a gesture drives the window: clamping,
// change notices, and the pose each effect gives at a progress.

#include "window/gesture_entrance_state.h"

#include <gtest/gtest.h>

namespace {

// Follows one optional progress value from the state that holds it to the effects that read it. A
// modifier pairs an effect with an enabled flag and works out an offset and a scale from the state
// when asked.
TEST(GestureEntranceStateTest, TheProgressIsClampedAndOnlyChangesNotify) {
  GestureEntranceState state;
  int notices = 0;
  const int token = state.observe([&] { ++notices; });
  state.clearProgress();
  EXPECT_EQ(notices, 0) << "clearing an absent progress tells nobody";
  state.setProgress(1.2);
  EXPECT_EQ(state.progress(), 1.0);
  state.setProgress(1.0);
  EXPECT_EQ(notices, 1) << "the same value twice notifies once";
  state.setProgress(-0.1);
  EXPECT_EQ(state.progress(), 0.0);
  state.clearProgress();
  EXPECT_FALSE(state.progress());
  // One notice each for 1.0, 0.0 and the cleared value; setting 1.0 after 1.2 added none, since
  // 1.2 was already held as 1.0.
  EXPECT_EQ(notices, 3);
  state.removeObserver(token);
  state.setProgress(0.5);
  EXPECT_EQ(notices, 3);
}

TEST(GestureEntranceStateTest, EachEffectPosesContentByTheProgressOnlyWhenEnabled) {
  struct Case {
    const char* name;
    GestureEntranceEffect effect;
    bool enabled;
    std::optional<double> progress;
    double yOffset;
    double scale;
  };
  const Case cases[] = {
      {"growing halfway from 0.5", GestureEntranceEffect::growingScale(0.5), true, 0.5, 0, 0.75},
      {"build-up a quarter in from 40", GestureEntranceEffect::buildUpOffset(40), true, 0.25, 30, 1},
      {"growing at its start", GestureEntranceEffect::growingScale(0.9), true, 0.0, 0, 0.9},
      {"disabled ignores the progress", GestureEntranceEffect::buildUpOffset(40), false, 0.25, 0, 1},
      {"no entrance in progress rests", GestureEntranceEffect::growingScale(0.9), true, std::nullopt, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GestureEntranceState state;
    // Without a progress the state must stay empty and not hold 0: growing from 0.9 gives a scale
    // of 0.9 at 0 but 1 with no progress.
    if (c.progress) state.setProgress(*c.progress);
    const GestureEntranceEffectModifier modifier{c.effect, c.enabled};
    // The offset shrinks as 40 * (1 - 0.25) = 30, and the scale grows as 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(modifier.yOffset(state), c.yOffset);
    EXPECT_DOUBLE_EQ(modifier.scale(state), c.scale);
    // As a transform about the content's centre: the scale, then the offset.
    EXPECT_EQ(modifier.transform(state).map(QPointF(10, 0)), QPointF(10 * c.scale, c.yOffset));
  }
}

}  // namespace
