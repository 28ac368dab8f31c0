// Switching the launcher style behind a fade: the fade's durations, the wait for the main thread
// to settle (frames on time again, or 1 s, or the 1.1 s net), and the flag of a running switch.

#include "kit/test_backend.h"
#include "kit/window.h"
#include "listview/launcher_window_fade.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_window_presenter.h"

#include <gtest/gtest.h>

namespace {

TEST(LauncherWindowFadeTest, DurationFollowsTheDistance) {
  struct Case {
    double from, to, duration;
  };
  const Case cases[] = {{1, 0, 0.23}, {0, 1, 0.23}, {1, 0.9, 0.046}, {0, 0.5, 0.115}, {0.3, 0.3, 0.046}};
  for (const Case& c : cases) {
    EXPECT_NEAR(LauncherWindowFade::fadeDuration(c.from, c.to), c.duration, 1e-9) << c.from << " → " << c.to;
  }
}

class SettleWaiterTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  int done = 0;
  std::shared_ptr<MainThreadSettleWaiter> make() {
    auto waiter = std::make_shared<MainThreadSettleWaiter>();
    waiter->completion = [this] { ++done; };
    return waiter;
  }
  // Frames `interval` apart at a display of `rate` Hz, the n-th at `late` seconds later.
  int framesUntilFinished(double rate, double interval, int lateFrame = -1, double late = 0) {
    auto waiter = make();
    const double period = 1.0 / rate;
    double t = waiter->start;
    for (int n = 1; n <= 200; ++n) {
      t += interval + (n == lateFrame ? late : 0);
      waiter->frame(t, {t, t + period});
      if (waiter->isFinished()) return n;
    }
    return -1;
  }
};

TEST_F(SettleWaiterTest, FinishesAtTheSeventhSteadyFrame) {
  EXPECT_EQ(framesUntilFinished(60, 1.0 / 60), 7);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(framesUntilFinished(120, 1.0 / 120), 7);
}

TEST_F(SettleWaiterTest, ALateFrameStartsTheCountAgain) {
  // At 60 Hz a frame 30 ms after the previous one is late (more than 25 ms).
  EXPECT_EQ(framesUntilFinished(60, 1.0 / 60, 4, 0.0134), 4 + 6);
  // At 120 Hz the tolerance is 20 ms, not 12.5: a 19 ms gap is on time, a 21 ms one is not.
  EXPECT_EQ(framesUntilFinished(120, 0.019), 7);
  EXPECT_EQ(framesUntilFinished(120, 1.0 / 120, 3, 0.021 - 1.0 / 120), 3 + 6);
}

TEST_F(SettleWaiterTest, LateFramesEndItAfterOneSecond) {
  auto waiter = make();
  double t = waiter->start;
  int frames = 0;
  while (!waiter->isFinished() && frames < 100) {
    t += 0.06;  // always late
    waiter->frame(t, {t, t + 1.0 / 60});
    ++frames;
  }
  EXPECT_EQ(frames, 17);  // the first frame more than 1 s after the start (1.02 s)
  EXPECT_EQ(done, 1);
}

TEST_F(SettleWaiterTest, TheNetFinishesAWaitWithoutFramesOnce) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 300));
  LauncherWindowFade::waitForMainThreadToSettle(*window, [this] { ++done; });
  const auto waiter = MainThreadSettleWaiter::current();
  ASSERT_TRUE(waiter);
  backend.virtualClock().advance(1.09);
  EXPECT_LE(done, 1);
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(done, 1);
  waiter->finish();
  waiter->frame(5, {5, 5.01});
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(MainThreadSettleWaiter::current());
}

// The alpha animator as the fades see it: it takes jobs or refuses them, and records the ends.
class RecordingAlphaAnimator final : public WindowAlphaAnimating {
 public:
  bool start(kit::Window&, const GestureLandingCurve& curve, bool inverted) override {
    curves << std::make_pair(curve.start, curve.end);
    invertedStarts += inverted ? 1 : 0;
    return takes;
  }
  void set(double alpha, bool skipWrite) override {
    if (!skipWrite) sets << alpha;
  }
  bool takes = false;
  QList<std::pair<double, double>> curves;
  int invertedStarts = 0;
  QList<double> sets;
};

class StyleSwitchTest : public ::testing::Test {
 protected:
  StyleSwitchTest() : settings(backend.standardUserDefaults()) {
    window = kit::Window::create(QRectF(0, 0, 763, 632));
    window->makeKeyAndOrderFront();
  }
  LauncherWindowFade::Fader fader() { return {fade, animator}; }
  kit::TestBackend backend;
  RecordingAlphaAnimator animator;
  SettingsManager settings;
  WindowFadeState fade;
  std::shared_ptr<kit::Window> window;
};

TEST_F(StyleSwitchTest, AnimatorJobEndsTwentyMillisecondsAfterTheCurve) {
  animator.takes = true;
  bool completed = false;
  const double now = backend.clock().mediaTime();
  LauncherWindowFade::animateAlpha(*window, 1, 0, [&] { completed = true; }, fader());
  ASSERT_EQ(animator.curves.size(), 1);
  EXPECT_DOUBLE_EQ(animator.curves[0].first, now);
  EXPECT_NEAR(animator.curves[0].second - now, 0.23, 1e-9);
  EXPECT_EQ(animator.invertedStarts, 0);
  backend.virtualClock().advance(0.249);
  EXPECT_FALSE(completed);
  backend.virtualClock().advance(0.002);
  EXPECT_TRUE(completed);
  EXPECT_EQ(animator.sets, QList<double>{0});
  EXPECT_EQ(window->alphaValue(), 0);
}

TEST_F(StyleSwitchTest, RefusedJobFadesOnTheMainThreadOverTheSameTime) {
  bool completed = false;
  LauncherWindowFade::animateAlpha(*window, 1, 0, [&] { completed = true; }, fader());
  backend.virtualClock().advance(0.115);
  EXPECT_GT(window->alphaValue(), 0.2);
  EXPECT_LT(window->alphaValue(), 0.8);
  backend.virtualClock().advance(0.116);
  EXPECT_TRUE(completed);
  EXPECT_EQ(window->alphaValue(), 0);
}

TEST_F(StyleSwitchTest, ASwitchFadesOutSwitchesWaitsAndFadesBackIn) {
  auto settingsWindow = kit::Window::create(QRectF(0, 0, 300, 300));
  settingsWindow->makeKeyAndOrderFront();
  int released = 0;
  ASSERT_TRUE(LauncherWindowFade::switchLauncherStyle(settings, true, window.get(), settingsWindow.get(),
                                                      [&] { ++released; }, fader()));
  EXPECT_TRUE(fade.launcherStyleSwitchInProgress);
  // A second request while it runs is ignored.
  EXPECT_FALSE(LauncherWindowFade::switchLauncherStyle(settings, false, window.get(), nullptr, {}, fader()));
  backend.virtualClock().advance(0.24);
  EXPECT_TRUE(settings.macOSLauncherStyle());
  EXPECT_EQ(released, 0);
  // The settle wait: frames on time again, or the net at 1.1 s.
  double waited = 0;
  while (released == 0 && waited < 1.2) {
    backend.virtualClock().advance(0.005);
    waited += 0.005;
  }
  EXPECT_EQ(released, 1);
  EXPECT_LE(waited, 1.105);
  // The settings window is key again before the launcher window fades back in.
  EXPECT_TRUE(settingsWindow->isKeyWindow());
  EXPECT_LT(window->alphaValue(), 0.1);
  EXPECT_TRUE(fade.launcherStyleSwitchInProgress);
  backend.virtualClock().advance(0.24);
  EXPECT_FALSE(fade.launcherStyleSwitchInProgress);
  EXPECT_EQ(window->alphaValue(), 1);
  // The next request is accepted.
  EXPECT_TRUE(LauncherWindowFade::switchLauncherStyle(settings, false, window.get(), nullptr, {}, fader()));
}

TEST_F(StyleSwitchTest, WithoutAShownWindowTheSettingChangesAtOnce) {
  window->setAlphaValue(0.5);
  int released = 0;
  EXPECT_FALSE(LauncherWindowFade::switchLauncherStyle(settings, true, window.get(), nullptr, [&] { ++released; }, fader()));
  EXPECT_TRUE(settings.macOSLauncherStyle());
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(fade.launcherStyleSwitchInProgress);
}

}  // namespace
