/*
 * Checks the fade-out flag of the settings window, the completion step that follows a fade, and
 * the hand-over of an external launch to the main thread. The fixture swaps in its own Qt message
 * handler, so log lines and the tests' callbacks land in one list whose order can be compared.
 * Timed and queued work proceeds when a test moves the virtual clock.
 */
#include "settings/window_fade_state.h"

#include "kit/test_backend.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Lines written to the platform's general log while a test runs.
QStringList* capturedSystemLog = nullptr;

// Qt takes a plain function pointer here, which cannot capture the fixture, so the target list is
// reached through the global pointer. Messages are dropped while it is null.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedSystemLog) *capturedSystemLog << message;
}

class WindowFadeStateTest : public ::testing::Test {
 protected:
  WindowFadeStateTest() {
    capturedSystemLog = &events;
    previousHandler = qInstallMessageHandler(captureMessage);
  }
  ~WindowFadeStateTest() override {
    // The handler is process-wide, so the earlier one goes back before the list is let go. This
    // runs ahead of member destruction, so messages from the backend's teardown do not reach
    // events.
    qInstallMessageHandler(previousHandler);
    capturedSystemLog = nullptr;
  }

  kit::TestBackend backend;
  QStringList events;  // system-log lines and the steps the tests record, in order
  QtMessageHandler previousHandler = nullptr;
};

TEST_F(WindowFadeStateTest, NotifiesOnlyRealChanges) {
  WindowFadeState state;
  QList<bool> changes;
  QObject::connect(&state, &WindowFadeState::shouldFadeOutChanged, [&](bool value) { changes << value; });

  state.setShouldFadeOut(false);  // showing while no fade was requested
  state.setShouldFadeOut(true);
  state.setShouldFadeOut(true);   // a repeated request
  state.setShouldFadeOut(false);
  // Four calls give two signals: the flag starts false, so the first call and the repeated true
  // change nothing.
  EXPECT_EQ(changes, QList<bool>({true, false}));
  EXPECT_FALSE(state.shouldFadeOut());
  EXPECT_EQ(&WindowFadeState::shared(), &WindowFadeState::shared());
}

TEST_F(WindowFadeStateTest, FadeWithoutWindowLayerCompletesAfterItsDuration) {
  fadeOutWindowThenFinish(0.3, {}, [&] { events << "finishWindowHide"; });
  // Stops 1 ms short of the 0.3 s fade; the next step reaches it exactly.
  backend.virtualClock().advance(0.299);
  EXPECT_TRUE(events.isEmpty());
  backend.virtualClock().advance(0.001);
  EXPECT_EQ(events, QStringList({"SettingsManager - Window hide animation completed", "finishWindowHide"}));
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(events.size(), 2);  // once per fade

  // An interactive session fades over no time, still on a later turn.
  events.clear();
  fadeOutWindowThenFinish(0, {}, [&] { events << "finishWindowHide"; });
  EXPECT_TRUE(events.isEmpty());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(events.size(), 2);
}

TEST_F(WindowFadeStateTest, FadeCompletesWhenTheWindowAnimationEnds) {
  double animatedDuration = -1;
  std::function<void()> animationEnd;
  const WindowFadeOutAnimation animate = [&](double duration, std::function<void()> completion) {
    animatedDuration = duration;
    // Keeps the completion instead of calling it, so the test itself decides when the animation
    // ends.
    animationEnd = std::move(completion);
  };
  fadeOutWindowThenFinish(0.3, animate, [&] { events << "finishWindowHide"; });
  EXPECT_EQ(animatedDuration, 0.3);
  backend.virtualClock().advance(1.0);
  EXPECT_TRUE(events.isEmpty());  // the animation, not the clock, decides
  animationEnd();
  EXPECT_EQ(events, QStringList({"SettingsManager - Window hide animation completed", "finishWindowHide"}));
}

TEST_F(WindowFadeStateTest, ExternalLaunchIsMarkedOnTheMainThread) {
  bool launching = false;
  beginExternalAppLaunchOnMainThread([&] { launching = true; });
  EXPECT_TRUE(launching);

  launching = false;
  std::thread([&] { beginExternalAppLaunchOnMainThread([&] { launching = true; }); }).join();
  // The other thread has finished, but the mark waits in the queue until the clock runs on this
  // thread.
  EXPECT_FALSE(launching);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(launching);
}

}  // namespace
