// The window alpha animator on the virtual clock: its thread's display link computes the landing
// at each frame's target time. Where the desktop lets another connection set a window's alpha,
// the thread sets it and the main thread only records it; elsewhere the main thread's link
// applies the newest value, so the window follows the curve a frame behind. Either way it ends on
// its exact end value. A thread that does not answer in time costs one bounded wait and one log
// line for the whole run, and the presenter then lands the window on the main thread.

#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_alpha_writer.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_entrance_state.h"
#include "window/gesture_window_presenter.h"
#include "window/window_alpha_animator.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's message handler is a plain function pointer and cannot carry a capture, so it finds the
// running test's list through this global.
QStringList* capturedSystemLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  // The pointer is null outside a fixture's lifetime, and messages that come then are dropped.
  if (capturedSystemLog) capturedSystemLog->append(message);
}

// Each test gets a fresh backend with one 60 Hz screen, a shown window and a record of what Qt
// logs. Whatever the fixture changes for the whole process is put back in the destructor.
class WindowAlphaAnimatorTest : public ::testing::Test {
 protected:
  WindowAlphaAnimatorTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    // The list is in place before the handler, so it can take messages from the moment the handler
    // is installed.
    capturedSystemLog = &systemLog;
    previousHandler = qInstallMessageHandler(captureMessage);
    window = shownWindow();
  }
  ~WindowAlphaAnimatorTest() override {
    // The simulated availability is static and would carry over into later tests, so it is cleared
    // here even for tests that never set it.
    kit::WindowAlphaWriter::simulateAvailability(std::nullopt);
    qInstallMessageHandler(previousHandler);
    // The list is a member and dies after this body, so the global must let go of it now.
    capturedSystemLog = nullptr;
  }

  static std::shared_ptr<kit::Window> shownWindow() {
    auto w = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::borderless);
    w->setContentView(std::make_shared<kit::View>());
    w->orderFront();
    return w;
  }
  double now() { return backend.virtualClock().mediaTime(); }
  // This is what the desktop has been told and shows, which can differ from the window's own
  // alphaValue() while another connection sets the alpha.
  kit::TestWindowServer::PeerRecord desktop(const kit::Window& w) { return backend.testWindowServer().peerRecord(w); }
  // One frame is 1/60 s, matching the screen's refresh rate, so frames(6) is 0.1 s and frames(30)
  // half a second.
  void frames(int n) { backend.virtualClock().advance(n / 60.0); }

  // Members are destroyed in reverse order, so the window goes before the backend it was created
  // on.
  kit::TestBackend backend;
  QStringList systemLog;
  QtMessageHandler previousHandler = nullptr;
  std::shared_ptr<kit::Window> window;
};

TEST_F(WindowAlphaAnimatorTest, TheWindowFollowsTheCurveFromTheThreadAndEndsOnItsEndValue) {
  struct Case {
    double from, to;
    // An inverted landing shows 1 minus the curve's value: from 0.2 to 0.7 the window goes from
    // 0.8 to 0.3.
    bool inverted;
    double startAlpha, endAlpha;
  } cases[] = {{0, 1, false, 0, 1}, {0, 1, true, 1, 0}, {0.9, 0.4, false, 0.9, 0.4}, {0.2, 0.7, true, 0.8, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.inverted ? " inverted" : ""));
    // Each case has its own animator and so its own thread, which is why four thread starts are
    // counted at the end.
    WindowAlphaAnimator animator;
    window->setAlphaValue(c.startAlpha);
    const GestureLandingCurve curve = GestureLandingCurve::exit(now(), c.from, c.to);
    ASSERT_TRUE(animator.start(*window, curve, c.inverted));
    EXPECT_TRUE(animator.isRunning());
    EXPECT_EQ(window->alphaValue(), c.startAlpha) << "nothing is applied before the first frame";
    double previous = c.startAlpha;
    // Multiplying by the sign turns "never moves backwards" into one check for rising and falling
    // landings alike.
    const double direction = c.endAlpha > c.startAlpha ? 1 : -1;
    int moving = 0;
    while (now() < curve.end) {
      frames(1);
      const double alpha = window->alphaValue();
      EXPECT_GE(direction * (alpha - previous), 0) << "at " << now() - curve.start;
      // Only frames in which the value changed are counted, so a window that jumps straight to its
      // end would fail the check for three steps.
      if (alpha != previous) ++moving;
      previous = alpha;
    }
    EXPECT_GE(moving, 3) << "the landing shows in steps, frame by frame";
    // The window follows a frame behind, so the end value can still be on its way when the curve's
    // time is up.
    frames(3);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_DOUBLE_EQ(window->alphaValue(), c.endAlpha);
  }
  EXPECT_EQ(backend.startedRunLoopThreads().count(WindowAlphaAnimator::kThreadName), 4);
}

TEST_F(WindowAlphaAnimatorTest, ANewLandingStopsTheRunningOneWhereItWas) {
  WindowAlphaAnimator animator;
  auto other = shownWindow();
  window->setAlphaValue(0);
  ASSERT_TRUE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  // A tenth of a second stops the landing partway; the two assertions below make sure it had
  // started and not finished.
  frames(6);
  const double stoppedAt = window->alphaValue();
  ASSERT_GT(stoppedAt, 0);
  ASSERT_LT(stoppedAt, 1);
  // The second landing is inverted, so this window starts at 1 and ends at 0, which cannot be
  // confused with the first window's rise.
  other->setAlphaValue(1);
  ASSERT_TRUE(animator.start(*other, GestureLandingCurve::exit(now(), 0, 1), true));
  // Half a second is enough for the first landing to have finished had it gone on, so a leftover
  // frame would show as a change.
  frames(30);
  EXPECT_EQ(window->alphaValue(), stoppedAt) << "a replaced landing gets no final value";
  EXPECT_EQ(other->alphaValue(), 0);
  EXPECT_EQ(backend.startedRunLoopThreads().count(WindowAlphaAnimator::kThreadName), 1) << "one thread for the run";
}

TEST_F(WindowAlphaAnimatorTest, SetWritesItsValueOnlyOverARunningLandingAndNothingOfItComesAfter) {
  WindowAlphaAnimator animator;
  window->setAlphaValue(0.3);
  // With no landing running the value is dropped, and the window keeps the 0.3 its owner gave it.
  animator.set(0.9, false);
  EXPECT_EQ(window->alphaValue(), 0.3) << "no landing runs";

  window->setAlphaValue(0);
  ASSERT_TRUE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  frames(4);
  animator.set(0.25, false);
  EXPECT_EQ(window->alphaValue(), 0.25);
  EXPECT_FALSE(animator.isRunning());
  // These frames cover the rest of the stopped curve and would reveal a value computed before the
  // stop but applied after it.
  frames(30);
  EXPECT_EQ(window->alphaValue(), 0.25);

  ASSERT_TRUE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  frames(4);
  const double at = window->alphaValue();
  // With true as the second argument the landing stops and the value is ignored: the window stays
  // where it was instead of going to 0.
  animator.set(0, true);
  frames(30);
  EXPECT_EQ(window->alphaValue(), at);
}

TEST_F(WindowAlphaAnimatorTest, AWindowNeverShownIsRefusedWithoutAThread) {
  WindowAlphaAnimator animator;
  // This window is created but never ordered in. The refusal has to come before the thread is
  // started, so that such a window costs no wait.
  auto never = kit::Window::create(QRectF(0, 0, 100, 100));
  EXPECT_FALSE(animator.start(*never, GestureLandingCurve::exit(now(), 0, 1), false));
  EXPECT_TRUE(backend.startedRunLoopThreads().isEmpty());
}

TEST_F(WindowAlphaAnimatorTest, AThreadThatNeverAnswersIsReportedOnceAndTheLandingStaysOnTheMainThread) {
  backend.setRunLoopThreadsAnswer(false);
  WindowAlphaAnimator animator;
  EXPECT_FALSE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  // The second attempt fails as well but adds neither a log line nor a thread, as the two counts
  // below show.
  EXPECT_FALSE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  EXPECT_EQ(systemLog.count(QStringLiteral(
                "WindowAlphaAnimator - The animator thread did not start within 1 s, landings stay on the main thread")),
            1);
  EXPECT_EQ(backend.startedRunLoopThreads().count(WindowAlphaAnimator::kThreadName), 1);

  // The presenter lands the window itself: it still shows.
  SettingsManager settings(backend.standardUserDefaults());
  WindowFadeState fade;
  GestureEntranceState entrance;
  GestureWindowPresenter presenter(settings, fade, entrance);
  QStringList logs;
  presenter.services().delegateExists = [] { return true; };
  presenter.services().log = [&logs](const QString& line) { logs << line; };
  presenter.setAlphaAnimator(&animator);
  // The window is hidden again so that the presenter has to show it from the start, with an
  // animator that is known to refuse.
  window->orderOut();
  ASSERT_TRUE(presenter.presentWindow(*window));
  frames(60);
  EXPECT_TRUE(presenter.isIdle());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->alphaValue(), 1);
  // The presenter's log names the thread a landing ran on, so a refused start must not be reported
  // as running off the main thread.
  EXPECT_FALSE(logs.join(QLatin1Char('\n')).contains(QStringLiteral("off the main thread")));
}

TEST_F(WindowAlphaAnimatorTest, ThePresentersLandingsRunOnTheAnimatorThread) {
  SettingsManager settings(backend.standardUserDefaults());
  WindowFadeState fade;
  GestureEntranceState entrance;
  auto presenter = std::make_unique<GestureWindowPresenter>(settings, fade, entrance);
  WindowAlphaAnimator animator;
  QStringList logs;
  presenter->services().delegateExists = [] { return true; };
  presenter->services().log = [&logs](const QString& line) { logs << line; };
  // The window is ordered out before its alpha goes back to 1; the other way round it would flash
  // at full opacity at the end of its fade.
  presenter->services().finishWindowHide = [&settings](kit::Window& w) {
    w.orderOut();
    w.setAlphaValue(1);
    settings.isCloseAnimationInProgress = false;
  };
  presenter->setAlphaAnimator(&animator);

  // A timed fade-in, then a timed close: both fade the window off the main thread.
  window->orderOut();
  ASSERT_TRUE(presenter->presentWindow(*window));
  EXPECT_TRUE(animator.isRunning());
  // Six frames catch the fade partway, which shows that the window is really fading and not just
  // switched to its end value.
  frames(6);
  EXPECT_GT(window->alphaValue(), 0);
  EXPECT_LT(window->alphaValue(), 1);
  frames(60);
  EXPECT_TRUE(presenter->isIdle());
  EXPECT_EQ(window->alphaValue(), 1);

  ASSERT_TRUE(presenter->beginTimedClose(*window, false, {}));
  EXPECT_TRUE(animator.isRunning());
  frames(6);
  EXPECT_LT(window->alphaValue(), 1);
  frames(60);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(animator.isRunning());
  // One line is expected for the fade-in and one for the close.
  EXPECT_EQ(logs.filter(QStringLiteral(", off the main thread")).size(), 2) << logs.join(QLatin1Char('\n')).toStdString();
  // The presenter holds a plain pointer to the animator. The animator is declared later and would
  // be destroyed first, so the presenter is released by hand before that.
  presenter.reset();
}

TEST_F(WindowAlphaAnimatorTest, AfterOneTimeOutTheRunStaysOnTheMainThreadWithNoSecondWait) {
  // The thread answers 1.5 s after its start: after the one wait, and before the later landings.
  backend.setRunLoopThreadsAnswerDelay(1.5);
  WindowAlphaAnimator animator;
  EXPECT_FALSE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  EXPECT_DOUBLE_EQ(backend.runLoopThreadWaits(), WindowAlphaAnimator::kThreadStartTimeout);
  // The pauses add up, together with the half second of frames in each round. By the second round
  // at least 0.2 + 0.5 + 2 = 2.7 s have passed, so the thread has long answered, and start still
  // refuses.
  for (const double pause : {0.2, 2.0, 60.0}) {
    SCOPED_TRACE(pause);
    backend.virtualClock().advance(pause);
    // From 0, any movement during the next half second would expose a landing that runs although
    // start returned false.
    window->setAlphaValue(0);
    EXPECT_FALSE(animator.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
    EXPECT_FALSE(animator.isRunning());
    frames(30);
    EXPECT_EQ(window->alphaValue(), 0) << "nothing lands the window but its caller";
  }
  EXPECT_DOUBLE_EQ(backend.runLoopThreadWaits(), WindowAlphaAnimator::kThreadStartTimeout) << "no second wait";
  EXPECT_EQ(backend.startedRunLoopThreads().count(WindowAlphaAnimator::kThreadName), 1);
  EXPECT_EQ(systemLog.count(QStringLiteral(
                "WindowAlphaAnimator - The animator thread did not start within 1 s, landings stay on the main thread")),
            1);

  // A thread that answers within the wait is taken, after waiting only as long as it took.
  backend.setRunLoopThreadsAnswerDelay(0.3);
  // A new animator tries again: giving up holds for the animator that timed out, not for the
  // process.
  WindowAlphaAnimator prompt;
  EXPECT_TRUE(prompt.start(*window, GestureLandingCurve::exit(now(), 0, 1), false));
  // The backend adds up the waits of all animators, so the total is 1 s from the first plus 0.3 s
  // from this one.
  EXPECT_NEAR(backend.runLoopThreadWaits(), WindowAlphaAnimator::kThreadStartTimeout + 0.3, 1e-9);
  frames(30);
  EXPECT_EQ(window->alphaValue(), 1);
}

TEST_F(WindowAlphaAnimatorTest, WithAConnectionOfItsOwnTheThreadSetsTheAlphaAndTheMainThreadSendsNone) {
  kit::WindowAlphaWriter::simulateAvailability(true);
  struct Case {
    double from, to;
    bool inverted;
    double startAlpha, endAlpha;
  } cases[] = {{0, 1, false, 0, 1}, {0, 1, true, 1, 0}, {0.9, 0.4, false, 0.9, 0.4}};
  WindowAlphaAnimator animator;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.inverted ? " inverted" : ""));
    window->setAlphaValue(c.startAlpha);
    // Both counters are read after the start value is set, so that send is not charged to the
    // landing.
    const int sendsBefore = desktop(*window).alphaSends;
    const int setsBefore = desktop(*window).alphaSetsElsewhere;
    const GestureLandingCurve curve = GestureLandingCurve::exit(now(), c.from, c.to);
    ASSERT_TRUE(animator.start(*window, curve, c.inverted));
    EXPECT_EQ(desktop(*window).shownAlpha, c.startAlpha) << "nothing is applied before the first frame";
    double previous = c.startAlpha;
    const double direction = c.endAlpha > c.startAlpha ? 1 : -1;
    int steps = 0;
    while (now() < curve.end) {
      frames(1);
      // The curve is followed on the desktop's record here, since the window's own record may lag
      // behind it.
      const double shown = desktop(*window).shownAlpha;
      EXPECT_GE(direction * (shown - previous), 0);
      // In the frame that ends the landing the window gets its alpha back, so the checks below
      // apply only while the animator still runs.
      if (animator.isRunning()) {
        EXPECT_EQ(desktop(*window).alphaSends, sendsBefore) << "the main thread sends nothing while the thread lands";
        // The window's own record follows what shows, a frame behind at most, for whoever reads
        // it on the main thread.
        EXPECT_TRUE(window->alphaValue() == shown || window->alphaValue() == previous)
            << window->alphaValue() << " while " << shown << " shows";
      }
      if (shown != previous) ++steps;
      previous = shown;
    }
    EXPECT_GE(steps, 3);
    frames(3);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_DOUBLE_EQ(desktop(*window).shownAlpha, c.endAlpha);
    EXPECT_DOUBLE_EQ(window->alphaValue(), c.endAlpha);
    EXPECT_FALSE(window->isAlphaSetElsewhere()) << "the window has its alpha back";
    // Each visible step needs a set from the other connection. There may be more sets than steps,
    // because a set that repeats a value changes nothing on screen.
    EXPECT_GE(desktop(*window).alphaSetsElsewhere - setsBefore, steps);
  }
}

// Whatever the main thread sets after a landing on the thread's connection shows, also a value
// equal to the one the main thread itself sent last (before the landing moved the window away).
TEST_F(WindowAlphaAnimatorTest, AValueSetAfterALandingOnTheThreadsConnectionAlwaysShows) {
  kit::WindowAlphaWriter::simulateAvailability(true);
  // These are the ways a landing can give the window back, each handled in the switch below.
  enum class Stop { midwayThenSet, midwayWithFinalValue, atTheEndThenSet, replacedByAnotherWindow };
  struct Case {
    const char* name;
    Stop stop;
    double startAlpha;  // sent by the main thread before the landing
    double from, to;
    double setAfter;  // what the main thread sets afterwards
  } cases[] = {
      {"stopped midway, back to the start value", Stop::midwayThenSet, 1, 1, 0, 1},
      {"stopped midway with a final value", Stop::midwayWithFinalValue, 1, 1, 0, 1},
      {"ended, back to the start value", Stop::atTheEndThenSet, 0, 0, 1, 0},
      {"replaced by another window's landing", Stop::replacedByAnotherWindow, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowAlphaAnimator animator;
    auto other = shownWindow();
    // This is the last value the main thread sends before the landing, and the later set repeats
    // it. If it were skipped as unchanged, the desktop would keep the alpha the landing left
    // behind.
    window->setAlphaValue(c.startAlpha);
    ASSERT_TRUE(animator.start(*window, GestureLandingCurve::exit(now(), c.from, c.to), false));
    switch (c.stop) {
      case Stop::midwayThenSet:
        frames(6);
        animator.set(0, true);
        window->setAlphaValue(c.setAfter);
        break;
      case Stop::midwayWithFinalValue:
        frames(6);
        // Here the animator writes the final value itself while stopping, without a separate set
        // on the window.
        animator.set(c.setAfter, false);
        break;
      case Stop::atTheEndThenSet:
        // Half a second takes the landing past its end, so the window has reached 1 before it is
        // set back to 0.
        frames(30);
        window->setAlphaValue(c.setAfter);
        break;
      case Stop::replacedByAnotherWindow:
        frames(6);
        // Starting on another window stops this one midway without a final value, so it must be
        // released from the thread's connection by the replacement alone.
        ASSERT_TRUE(animator.start(*other, GestureLandingCurve::exit(now(), 0, 1), false));
        frames(30);
        window->setAlphaValue(c.setAfter);
        break;
    }
    // This is read after the set and serves only the failure message.
    const double midway = desktop(*window).shownAlpha;
    // The extra frames give a late write from the thread the chance to overwrite the value, which
    // the checks below would notice.
    frames(30);
    EXPECT_DOUBLE_EQ(desktop(*window).shownAlpha, c.setAfter) << "it showed " << midway;
    EXPECT_DOUBLE_EQ(window->alphaValue(), c.setAfter);
    EXPECT_FALSE(window->isAlphaSetElsewhere());
  }
}

}  // namespace
