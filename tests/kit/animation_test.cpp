// Explicit animations: presentation values over virtual time, fill and removal, completions.

#include "kit/animation.h"
#include "kit/layer.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using kit::AnimationValue;

// The y of a cubic Bezier (from (0,0) to (1,1)) at the x given, by plain bisection on its
// parameter: an independent check of the solver under test.
double bezierByBisection(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve. The end points are 0 and 1, so the (1 - t)^3 term drops out and
  // the t^3 term stands alone.
  auto b = [](double p1, double p2, double t) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
  double lo = 0, hi = 1;
  // Halving works because x never decreases along the curve while x1 and x2 lie in 0 ... 1. Two
  // hundred halvings are more than a double can resolve, so the result is as exact as the type
  // allows.
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (b(x1, x2, mid) < x ? lo : hi) = mid;
  }
  return b(y1, y2, (lo + hi) / 2);
}

// std::get throws when the value holds another type, so a presentation value of the wrong kind
// fails the test instead of being converted.
double number(const AnimationValue& v) { return std::get<double>(v); }

// Members are initialised in the order written: the clock comes from the backend, and start is
// read from that clock. The tests add their animations before advancing the clock, so start + t
// means t seconds into an animation that sets no begin time.
class AnimationTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  kit::LayerPtr layer = kit::Layer::create(QStringLiteral("subject"));
  double start = clock.mediaTime();
};

TEST_F(AnimationTest, CubicBezierSlideIsAtTheCurveValueAtEveryTime) {
  kit::BasicAnimation slide(QStringLiteral("sublayerTransform.translation.x"));
  slide.from = 0.0;
  slide.to = -1000.0;
  slide.duration = 0.5;
  slide.timingFunction = kit::TimingFunction(0, 0.08, 0.39, 1.0);
  // The model already holds the end value, so the values between 0 and -1000 seen below can only
  // come from the animation.
  layer->setSublayerTransform(QTransform::fromTranslate(-1000, 0));
  layer->addAnimation(slide, QStringLiteral("slide"));

  for (double t : {0.0, 0.05, 0.125, 0.25, 0.375, 0.49}) {
    SCOPED_TRACE(t);
    // The curve takes the fraction of the duration, not seconds: t = 0.125 of 0.5 is x = 0.25.
    // Going from 0 to -1000, the value is -1000 times the curve's y.
    const double expected = -1000 * bezierByBisection(0, 0.08, 0.39, 1.0, t / 0.5);
    EXPECT_NEAR(number(layer->presentationValue(QStringLiteral("sublayerTransform.translation.x"), start + t)),
                expected, 1e-6);
  }
  // Half the duration, hence x = 0.5. Without a time argument, presentation() uses the clock's
  // current time.
  clock.advance(0.25);
  EXPECT_NEAR(layer->presentation().sublayerTransform.dx(), -1000 * bezierByBisection(0, 0.08, 0.39, 1.0, 0.5), 1e-6);
}

TEST_F(AnimationTest, NamedCurvesMatchTheirControlPoints) {
  struct Case {
    kit::TimingFunction function;
    std::array<double, 4> points;
  };
  const Case cases[] = {
      {kit::TimingFunction::easeIn(), {0.42, 0, 1, 1}},
      {kit::TimingFunction::easeOut(), {0, 0, 0.58, 1}},
      {kit::TimingFunction::easeInEaseOut(), {0.42, 0, 0.58, 1}},
      {kit::TimingFunction::defaultCurve(), {0.25, 0.1, 0.25, 1}},
      {kit::TimingFunction(0.334, 0.456, 0.307, 0.855), {0.334, 0.456, 0.307, 0.855}},
  };
  for (const Case& c : cases) {
    for (double x : {0.0, 0.1, 0.3, 0.5, 0.8, 0.999, 1.0}) {
      const auto [x1, y1, x2, y2] = c.points;
      EXPECT_NEAR(c.function.value(x), bezierByBisection(x1, y1, x2, y2, x), 1e-9) << x1 << " " << x;
    }
  }
  // The linear curve returns its input unchanged. Inputs outside 0 ... 1 are held at the ends: -1
  // gives 0 and 2 gives 1.
  EXPECT_DOUBLE_EQ(kit::TimingFunction::linear().value(0.37), 0.37);
  EXPECT_EQ(kit::TimingFunction::linear().value(-1), 0);
  EXPECT_EQ(kit::TimingFunction::easeIn().value(2), 1);
}

TEST_F(AnimationTest, KeyframesHonourKeyTimesAndRepeat) {
  // A blinking caret: on for half the period, a quick fade, off, a quick fade back.
  kit::KeyframeAnimation blink(QStringLiteral("opacity"));
  blink.values = {1.0, 1.0, 0.0, 0.0, 1.0};
  // Key times are fractions of the duration, one for each value. Between 0.5 and 0.6 the opacity
  // falls from 1 to 0, so at 0.55 it is 0.5; equal neighbouring values make a hold.
  blink.keyTimes = {0, 0.5, 0.6, 0.9, 1.0};
  blink.duration = 1.0;
  blink.repeatCount = kit::Animation::kRepeatForever;
  layer->addAnimation(blink, QStringLiteral("blink"));

  // The last two times fall in later periods: 1.55 is 0.55 into the second and 7.25 is 0.25 into
  // the eighth, so they repeat the values of 0.55 and 0.25.
  const std::pair<double, double> expected[] = {
      {0.0, 1.0}, {0.25, 1.0}, {0.55, 0.5}, {0.6, 0.0}, {0.75, 0.0}, {0.95, 0.5}, {1.55, 0.5}, {7.25, 1.0},
  };
  for (const auto& [t, opacity] : expected) {
    EXPECT_NEAR(layer->presentation(start + t).opacity, opacity, 1e-9) << t;
  }
  // An animation that repeats forever has no end, however late the time asked for.
  EXPECT_TRUE(layer->isAnimating(start + 100));
}

TEST_F(AnimationTest, KeyframesWithoutKeyTimesAreEvenAndDiscreteModeSteps) {
  kit::KeyframeAnimation linear(QStringLiteral("position.x"));
  // Without key times the three values sit at 0, 0.5 and 1, so at 0.25 x is halfway from 0 to 10,
  // which is 5.
  linear.values = {0.0, 10.0, 40.0};
  linear.duration = 1.0;
  // One curve for each stretch between two values. The second stretch starts at 0.5, so t = 0.75
  // feeds 0.5 to the ease-in curve and t = 0.99 feeds it (0.99 - 0.5) / 0.5 = 0.98.
  linear.timingFunctions = {kit::TimingFunction::linear(), kit::TimingFunction::easeIn()};
  layer->addAnimation(linear, QStringLiteral("x"));

  kit::KeyframeAnimation discrete(QStringLiteral("position.y"));
  // In discrete mode each of the four values holds for a quarter of the duration, the last one
  // from 0.75 to the end. Nothing is interpolated, so y can be compared exactly.
  discrete.values = {5.0, 6.0, 7.0, 8.0};
  discrete.calculationMode = kit::KeyframeAnimation::CalculationMode::Discrete;
  discrete.duration = 1.0;
  layer->addAnimation(discrete, QStringLiteral("y"));

  struct Case {
    double t, x, y;
  };
  const Case cases[] = {
      {0.0, 0, 5},
      {0.25, 5, 6},
      {0.5, 10, 7},
      {0.75, 10 + 30 * bezierByBisection(0.42, 0, 1, 1, 0.5), 8},
      {0.99, 10 + 30 * bezierByBisection(0.42, 0, 1, 1, 0.98), 8},
  };
  for (const Case& c : cases) {
    const QPointF p = layer->presentation(start + c.t).position;
    EXPECT_NEAR(p.x(), c.x, 1e-9) << c.t;
    EXPECT_EQ(p.y(), c.y) << c.t;
  }
}

// Whatever draws an animation may skip the frames in which its value holds: until it begins,
// while a key frame is held, after it ends.
TEST_F(AnimationTest, SteadyUntilTellsWhenAHeldValueChangesNext) {
  kit::KeyframeAnimation blink(QStringLiteral("opacity"));
  blink.values = {1.0, 1.0, 0.0, 0.0, 1.0};
  blink.keyTimes = {0, 0.5, 0.6, 0.9, 1.0};
  blink.duration = 1.0;
  blink.repeatCount = kit::Animation::kRepeatForever;
  // Begin times are absolute clock times, and so are the times given to steadyUntil: 10.2 means
  // 0.2 into the first period.
  blink.beginTime = 10;

  kit::KeyframeAnimation steps(QStringLiteral("position.y"));
  // The first two values are equal, so the step at 0.25 changes nothing and the hold runs on to
  // 0.5.
  steps.values = {5.0, 5.0, 7.0, 8.0};
  steps.calculationMode = kit::KeyframeAnimation::CalculationMode::Discrete;
  steps.duration = 1.0;
  steps.beginTime = 10;

  kit::KeyframeAnimation eased = blink;
  // This curve warps time over the whole animation, on top of the key times. The expected answer
  // is then the time asked for, meaning no frame may be skipped, even where the plain blink holds.
  eased.timingFunction = kit::TimingFunction::easeInEaseOut();
  kit::BasicAnimation fade(QStringLiteral("opacity"));
  fade.from = 0.0;
  fade.to = 1.0;
  fade.duration = 1.0;
  fade.beginTime = 10;

  struct Case {
    const char* what;
    // A reference, since the table mixes key frame and basic animations; a copy into the base type
    // would cut off what makes them differ.
    const kit::Animation& animation;
    double time, until;
  };
  const double never = std::numeric_limits<double>::infinity();
  // A result equal to the time asked for means the value is changing right now. For the later
  // period, 17.25 lies in the one that began at 17, whose opaque hold ends at 17.5.
  const Case cases[] = {
      {"blink before it begins", blink, 9.0, 10.0},
      {"blink, opaque", blink, 10.2, 10.5},
      {"blink, fading out", blink, 10.55, 10.55},
      {"blink, off", blink, 10.7, 10.9},
      {"blink, fading in", blink, 10.95, 10.95},
      {"blink, later period", blink, 17.25, 17.5},
      {"discrete steps, two equal first", steps, 10.1, 10.5},
      {"discrete steps, third", steps, 10.6, 10.75},
      {"discrete steps, last", steps, 10.8, 11.0},
      {"discrete steps, after the end", steps, 11.5, never},
      {"a curve over the whole: no shortcut", eased, 10.2, 10.2},
      {"a fade", fade, 10.3, 10.3},
  };
  for (const Case& c : cases) {
    // Infinity minus infinity is not a number, so an endless hold is tested for on its own instead
    // of by distance.
    if (std::isinf(c.until)) EXPECT_TRUE(std::isinf(c.animation.steadyUntil(c.time))) << c.what;
    else EXPECT_NEAR(c.animation.steadyUntil(c.time), c.until, 1e-9) << c.what;
  }

  // On a layer: the soonest change of its animations.
  layer->addAnimation(blink, QStringLiteral("blink"));
  layer->addAnimation(steps, QStringLiteral("steps"));
  EXPECT_NEAR(layer->steadyUntil(10.2), 10.5, 1e-9);
  // At 10.65 the blink is off until 10.9 but the third step ends at 10.75, and the earlier of the
  // two wins.
  EXPECT_NEAR(layer->steadyUntil(10.65), 10.75, 1e-9);
}

// Opacity and colours change only what a layer covers; geometry may change anything.
TEST_F(AnimationTest, OnlyOpacityAndColoursAnimateInPlace) {
  layer->addAnimation(kit::BasicAnimation(QStringLiteral("opacity")), QStringLiteral("a"));
  layer->addAnimation(kit::BasicAnimation(QStringLiteral("backgroundColor")), QStringLiteral("b"));
  EXPECT_TRUE(layer->animatesInPlace(start));
  // A single geometry animation is enough to make the answer false for the whole layer, whatever
  // else is running.
  layer->addAnimation(kit::BasicAnimation(QStringLiteral("position.x")), QStringLiteral("c"));
  EXPECT_FALSE(layer->animatesInPlace(start));
  // Once the move has ended it changes nothing any more.
  EXPECT_TRUE(layer->animatesInPlace(start + 1));
}

TEST_F(AnimationTest, FromToAndByCombineWithTheValueBeneath) {
  layer->setPosition(QPointF(100, 0));
  struct Case {
    std::optional<AnimationValue> from, to, by;
    double start, end;
  };
  // A missing end is worked out from what is given: from 10 by 5 ends at 15, and to 20 by 5 starts
  // at 15. With only one of the three set, the model's 100 fills the gap, so by 5 alone runs from
  // 100 to 105.
  const Case cases[] = {
      {10.0, 20.0, {}, 10, 20},  {10.0, {}, 5.0, 10, 15}, {{}, 20.0, 5.0, 15, 20},
      {10.0, {}, {}, 10, 100},   {{}, 20.0, {}, 100, 20}, {{}, {}, 5.0, 100, 105},
  };
  for (const Case& c : cases) {
    kit::BasicAnimation a(QStringLiteral("position.x"));
    a.from = c.from;
    a.to = c.to;
    a.by = c.by;
    a.duration = 1.0;
    // Reusing the key replaces the previous case's animation, so the cases do not pile up on one
    // another.
    layer->addAnimation(a, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(layer->presentation(start).position.x(), c.start);
    EXPECT_DOUBLE_EQ(layer->presentation(start + 0.5).position.x(), (c.start + c.end) / 2);
  }
}

TEST_F(AnimationTest, RemovedOnCompletionLeavesTheModelValueAndFillForwardsKeepsTheLastOne) {
  layer->setOpacity(0.8);
  kit::BasicAnimation fade(QStringLiteral("opacity"));
  fade.from = 0.0;
  fade.to = 0.3;
  fade.duration = 0.2;
  layer->addAnimation(fade, QStringLiteral("fade"));

  kit::BasicAnimation grow(QStringLiteral("transform.scale"));
  grow.from = 1.0;
  grow.to = 1.35;
  grow.duration = 0.2;
  grow.fillMode = kit::FillMode::Both;
  // Keeping the animation on the layer goes together with the fill mode: at 0.3, past the 0.2
  // duration, it is still there to supply 1.35.
  grow.removedOnCompletion = false;
  layer->setTransform(QTransform::fromTranslate(7, 9));
  layer->addAnimation(grow, QStringLiteral("grow"));

  clock.advance(0.3);
  const kit::LayerValues shown = layer->presentation();
  EXPECT_DOUBLE_EQ(shown.opacity, 0.8);
  EXPECT_DOUBLE_EQ(shown.transform.m11(), 1.35);
  EXPECT_DOUBLE_EQ(shown.transform.m22(), 1.35);
  EXPECT_DOUBLE_EQ(shown.transform.dx(), 7);  // the scale leaves the model's translation alone
  // The fade was removed when it ended, which is why the opacity shown is the model's 0.8 and not
  // the fade's last 0.3.
  EXPECT_EQ(layer->animationKeys(), QStringList{QStringLiteral("grow")});
  EXPECT_EQ(layer->opacity(), 0.8);
  EXPECT_EQ(layer->transform(), QTransform::fromTranslate(7, 9));
}

TEST_F(AnimationTest, FillBackwardsShowsTheStartValueBeforeALaterBegin) {
  layer->setOpacity(1.0);
  // Before the begin time, Removed leaves the model's 1.0 showing while Backwards already shows
  // the from value, 0.0. The two numbers differ so that the modes can be told apart.
  for (kit::FillMode mode : {kit::FillMode::Removed, kit::FillMode::Backwards}) {
    kit::BasicAnimation a(QStringLiteral("opacity"));
    a.from = 0.0;
    a.to = 1.0;
    a.duration = 0.5;
    a.beginTime = start + 0.1;
    a.fillMode = mode;
    layer->addAnimation(a, QStringLiteral("a"));
    EXPECT_EQ(layer->presentation(start + 0.05).opacity, mode == kit::FillMode::Backwards ? 0.0 : 1.0);
    // 0.35 is 0.25 after the begin at 0.1, half of the 0.5 duration, so both modes give 0.5 once
    // running.
    EXPECT_DOUBLE_EQ(layer->presentation(start + 0.35).opacity, 0.5);
  }
}

TEST_F(AnimationTest, AdditiveOpacityAddsToTheModel) {
  layer->setOpacity(0.6);
  kit::KeyframeAnimation fade(QStringLiteral("opacity"));
  fade.values = {0.0, -1.0};
  // The key values are offsets to the model: 0.6 - 0.5 = 0.1 halfway and 0.6 - 1 = -0.4 at the
  // end. The presentation value is not clamped to 0.
  fade.additive = true;
  fade.duration = 1.0;
  fade.fillMode = kit::FillMode::Both;
  layer->addAnimation(fade, QStringLiteral("fade"));
  EXPECT_DOUBLE_EQ(layer->presentation(start).opacity, 0.6);
  EXPECT_DOUBLE_EQ(layer->presentation(start + 0.5).opacity, 0.1);
  EXPECT_DOUBLE_EQ(layer->presentation(start + 2).opacity, -0.4);  // drawn as 0
}

TEST_F(AnimationTest, LaterAnimationsOverrideEarlierOnesOnTheSameProperty) {
  kit::BasicAnimation first(QStringLiteral("position"));
  first.from = QPointF(0, 0);
  first.to = QPointF(100, 100);
  first.duration = 1;
  layer->addAnimation(first, QStringLiteral("first"));
  kit::BasicAnimation second(QStringLiteral("position.x"));
  second.from = 50.0;
  second.to = 50.0;
  second.duration = 1;
  layer->addAnimation(second, QStringLiteral("second"));
  EXPECT_EQ(layer->presentation(start + 0.5).position, QPointF(50, 50));
}

TEST_F(AnimationTest, SpringsFollowTheirPhysicsAndSettle) {
  // Critically damped (damping = 2 * sqrt(stiffness * mass)): x(t) = (1 + w t) e^(-w t).
  kit::SpringAnimation critical(QStringLiteral("position.x"), {1.0, 100.0, 20.0, 0.0});
  critical.from = 0.0;
  critical.to = 100.0;
  layer->addAnimation(critical, QStringLiteral("x"));
  for (double t : {0.0, 0.05, 0.2, 0.4}) {
    // The formula gives the distance still to go, from 1 down to 0, so the position is 100 times
    // what remains of 1. At 0.2 that is 100 * (1 - 3 * e^-2), about 59.4.
    const double expected = 100 * (1 - (1 + 10 * t) * std::exp(-10 * t));
    EXPECT_NEAR(layer->presentation(start + t).position.x(), expected, 1e-9) << t;
  }
  // The test never sets a duration: the animation takes it from the spring's settling time.
  EXPECT_NEAR(critical.duration, critical.spring.settlingDuration(), 1e-12);
  EXPECT_NEAR(critical.spring.displacement(critical.duration), 0, 1e-3);

  // The overdamped spring the pager's views use never overshoots; an underdamped one does.
  const kit::SpringParameters standard{1.0, 300.0, 100.0, 0.0};
  const kit::SpringParameters bouncy{1.0, 300.0, 5.0, 0.0};
  double least = 1, lastStandard = 1;
  for (double t = 0; t < 3; t += 0.01) {
    EXPECT_LE(standard.displacement(t), lastStandard + 1e-12);
    lastStandard = standard.displacement(t);
    least = std::min(least, bouncy.displacement(t));
  }
  // A negative displacement lies beyond the target. This spring swings to about -0.63 at its first
  // overshoot.
  EXPECT_LT(least, -0.1);
  for (const auto& spring : {standard, bouncy}) {
    const double settle = spring.settlingDuration();
    double before = 0;  // just before it, the spring is still outside the band
    // The largest of many samples is taken because a swinging spring passes through zero, where
    // one sample alone could look settled.
    for (double t = settle - 0.01; t < settle; t += 1e-5) before = std::max(before, std::abs(spring.displacement(t)));
    EXPECT_GT(before, 1e-3);
    for (double t = settle; t < settle + 2; t += 0.01) EXPECT_LT(std::abs(spring.displacement(t)), 1e-3);
  }

  clock.advance(critical.duration + 0.01);
  EXPECT_EQ(layer->presentation().position.x(), 0);  // removed: the model value again
}

TEST_F(AnimationTest, CompletionsRunOnTheMainQueueWithWhetherTheAnimationFinished) {
  std::vector<std::pair<QString, bool>> done;
  auto make = [&](const QString& name, double duration) {
    kit::BasicAnimation a(QStringLiteral("opacity"));
    a.from = 0.0;
    a.to = 1.0;
    a.duration = duration;
    // The name is captured by value because the completion runs long after make has returned; done
    // is captured by reference, so it has to outlive every completion.
    a.completion = [&done, name](bool finished) { done.emplace_back(name, finished); };
    return a;
  };
  layer->addAnimation(make(QStringLiteral("replaced"), 1), QStringLiteral("a"));
  // Adding under a key in use ends the animation already there, whose completion then gets false.
  layer->addAnimation(make(QStringLiteral("finishes"), 0.3), QStringLiteral("a"));
  layer->addAnimation(make(QStringLiteral("removed"), 1), QStringLiteral("b"));
  EXPECT_TRUE(done.empty());  // never inside the call that ends them
  layer->removeAnimation(QStringLiteral("b"));
  // This runs what is queued without reaching the 0.3 second end of the animation still running,
  // so just the two that were cut short report, in the order they ended.
  clock.runUntilIdle();
  EXPECT_EQ(done, (std::vector<std::pair<QString, bool>>{{"replaced", false}, {"removed", false}}));

  // 0.29 stops just short of the 0.3 duration and the next 0.02 passes it, so the completion is
  // pinned to the end of the animation.
  clock.advance(0.29);
  EXPECT_EQ(done.size(), 2u);
  clock.advance(0.02);
  EXPECT_EQ(done.back(), std::make_pair(QStringLiteral("finishes"), true));
  EXPECT_TRUE(layer->animationKeys().isEmpty());

  layer->addAnimation(make(QStringLiteral("orphaned"), 1), QStringLiteral("c"));
  // Destroying the layer ends its animations as unfinished. The completion is queued too, so the
  // queue has to run before it can be seen.
  layer.reset();
  clock.runUntilIdle();
  EXPECT_EQ(done.back(), std::make_pair(QStringLiteral("orphaned"), false));
}

TEST_F(AnimationTest, KeyPathsParseOnlyAnimatableProperties) {
  for (const char* valid : {"position", "position.x", "bounds", "bounds.size.height", "bounds.origin", "transform",
                            "transform.scale", "transform.translation.x", "sublayerTransform.translation.x",
                            "opacity", "cornerRadius", "backgroundColor", "shadowOffset.height", "zPosition"}) {
    EXPECT_TRUE(kit::KeyPath::parse(QString::fromLatin1(valid))) << valid;
  }
  // A component has to belong to its property: a position has no z, the height is reached through
  // bounds.size, and a plain number such as opacity has no parts.
  for (const char* invalid : {"", "contents", "position.z", "bounds.width", "transform.scale.z", "opacity.x"}) {
    EXPECT_FALSE(kit::KeyPath::parse(QString::fromLatin1(invalid))) << invalid;
  }
  kit::BasicAnimation bad(QStringLiteral("contents"));
  // An animation whose key path does not parse is dropped, leaving the layer with none.
  layer->addAnimation(bad, QStringLiteral("bad"));
  EXPECT_FALSE(layer->hasAnimations());
}

TEST_F(AnimationTest, ComponentsOfBoundsAndTransformsAnimateAlone) {
  layer->setBounds(QRectF(0, 0, 100, 50));
  layer->setTransform(QTransform::fromScale(2, 2));
  kit::BasicAnimation height(QStringLiteral("bounds.size.height"));
  height.from = 50.0;
  height.to = 150.0;
  height.duration = 1;
  layer->addAnimation(height, QStringLiteral("h"));
  kit::BasicAnimation shift(QStringLiteral("transform.translation.x"));
  shift.from = 40.0;
  shift.to = 0.0;
  shift.duration = 1;
  layer->addAnimation(shift, QStringLiteral("t"));

  const kit::LayerValues mid = layer->presentation(start + 0.5);
  // Halfway from 50 to 150 the height is 100, while the origin and the width stay the model's.
  EXPECT_EQ(mid.bounds, QRectF(0, 0, 100, 100));
  // The translation is 20, halfway from 40 to 0, and is not multiplied by the model's scale of 2,
  // which stays as it was.
  EXPECT_EQ(mid.transform, QTransform(2, 0, 0, 2, 20, 0));
}

}  // namespace
