// The presenter on the virtual clock: timed fades and closes land by the spring of their mode,
// a half-faded window closes from where it is, an open landing gives way to a close, the
// LaunchpadEntrance zoom follows the open, interruptions log the alpha they stopped at, the Dock
// is handed back only to a close that is still landing, and a frame after the end does nothing.

#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_entrance_state.h"
#include "window/gesture_window_presenter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <memory>

namespace {

// Drives the presenter through timed opens and closes and through gestures, with a virtual clock
// supplying the frames. A call opens a session, a gesture feeds it progress while it tracks, and a
// landing then carries the window to its end, where the session is dropped and the presenter is
// idle again. The presenter reaches the rest of the program through its services, which the
// fixture fills with callbacks that leave a trace in calls and logs for the tests to count.
class GestureWindowPresenterTest : public ::testing::Test {
 protected:
  GestureWindowPresenterTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setLaunchAnimationStyle(LaunchAnimationStyle::launchpadEntrance);
    presenter = std::make_unique<GestureWindowPresenter>(*settings, fade, entrance);
    GesturePresenterServices& s = presenter->services();
    s.delegateExists = [] { return true; };
    s.log = [this](const QString& line) { logs << line; };
    // The presenter leaves the actual hiding to this callback, so a closed window is invisible in
    // these tests because of the orderOut here. The alpha goes back to 1 afterwards, so that the
    // window is not transparent when it is next ordered in.
    s.finishWindowHide = [this](kit::Window& w) {
      calls << QStringLiteral("finishWindowHide");
      w.orderOut();
      w.setAlphaValue(1);
      settings->isCloseAnimationInProgress = false;
    };
    s.markWindowVisible = [this] { calls << QStringLiteral("markWindowVisible"); };
    s.handDockBack = [this](const QString& reason) { calls << QStringLiteral("handDockBack: ") + reason; };
    s.mainWindowDidHide = [this] { calls << QStringLiteral("mainWindowDidHide"); };
    s.startMissionControlWatcher = [this] { calls << QStringLiteral("startMissionControl"); };
    window = makeMainWindow();
  }
  ~GestureWindowPresenterTest() override {
    // The callbacks write to logs and calls, which are declared after the presenter and would be
    // destroyed before it; ending the presenter first keeps a late callback from touching them.
    presenter.reset();
  }

  // Builds a backdrop that fills the window and a grid set in by 100 on each side. Their order
  // matters, since the zoom test finds them as subviews 0 and 1.
  std::shared_ptr<kit::Window> makeMainWindow() {
    auto w = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::borderless);
    w->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    auto content = std::make_shared<kit::View>();
    content->setFrame(QRectF(0, 0, 1440, 900));
    auto backdrop = std::make_shared<kit::View>();
    backdrop->setFrame(QRectF(0, 0, 1440, 900));
    content->addSubview(backdrop);
    auto grid = std::make_shared<kit::View>();
    grid->setFrame(QRectF(100, 100, 1240, 700));
    content->addSubview(grid);
    w->setContentView(content);
    return w;
  }

  double contentScale(double time) {
    const kit::Layer& layer = *window->contentView()->layer();
    return std::get<QTransform>(layer.presentationValue(QStringLiteral("sublayerTransform"), time)).m11();
  }
  double now() { return backend.virtualClock().mediaTime(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  bool logged(const QString& line) const { return logs.contains(line); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  WindowFadeState fade;
  GestureEntranceState entrance;
  std::unique_ptr<GestureWindowPresenter> presenter;
  std::shared_ptr<kit::Window> window;
  QStringList logs;
  QStringList calls;
};

// The window is on screen at alpha 0 as soon as presentWindow returns. The end has to clear what
// the landing set up: the layer transform, the entrance progress and the display link.
TEST_F(GestureWindowPresenterTest, TimedFadeInLandsWithTheModesResponseAndZoomsTheContent) {
  ASSERT_TRUE(presenter->presentWindow(*window));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->alphaValue(), 0);
  EXPECT_TRUE(presenter->isLandingOpen());
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: begin timed window fade-in")));
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: landing to 1.0 with velocity 3.00/s, response 0.30s")));
  // The zoom runs as one key-frame animation from 1.05 down to 1.
  EXPECT_TRUE(presenter->isScaleOnRenderServer());
  EXPECT_NEAR(contentScale(now()), 1.05, 1e-6);
  advance(0.1);
  EXPECT_GT(window->alphaValue(), 0.2);
  EXPECT_LT(window->alphaValue(), 1.0);
  const double midway = contentScale(now());
  EXPECT_GT(midway, 1.0);
  EXPECT_LT(midway, 1.05);
  advance(1.0);
  EXPECT_TRUE(presenter->isIdle());
  EXPECT_EQ(window->alphaValue(), 1.0);
  EXPECT_FALSE(presenter->isScaleOnRenderServer());
  EXPECT_TRUE(window->contentView()->layer()->sublayerTransform().isIdentity());
  EXPECT_FALSE(entrance.progress());
  EXPECT_EQ(calls.count(QStringLiteral("markWindowVisible")), 1);
  EXPECT_FALSE(presenter->hasDisplayLink());
}

TEST_F(GestureWindowPresenterTest, TimedResponseFollowsTheMode) {
  struct Case {
    bool compact;
    const char* line;
  } cases[] = {{false, "GestureWindowPresenter: landing to 1.0 with velocity 3.00/s, response 0.30s"},
               {true, "GestureWindowPresenter: landing to 1.0 with velocity 3.00/s, response 0.20s"}};
  for (const Case& c : cases) {
    settings->setCompactMode(c.compact);
    logs.clear();
    auto w = makeMainWindow();
    ASSERT_TRUE(presenter->presentWindow(*w));
    EXPECT_TRUE(logged(QString::fromLatin1(c.line))) << logs.join('\n').toStdString();
    advance(1.0);
    EXPECT_TRUE(presenter->isIdle());
  }
}

// A close counts progress from 0, shown, to 1, hidden, so an alpha of 0.4 gives a starting
// progress of 1 - 0.4 = 0.6 and the window does not flash back to opaque first.
TEST_F(GestureWindowPresenterTest, TimedCloseOfAHalfFadedWindowStartsWhereItIs) {
  window->orderFront();
  window->setAlphaValue(0.4);
  int completions = 0;
  ASSERT_TRUE(presenter->beginTimedClose(*window, false, [&] { ++completions; }));
  EXPECT_NEAR(presenter->displayedProgress(), 0.6, 1e-9);
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: begin timed close")));
  advance(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(calls.count(QStringLiteral("finishWindowHide")), 1);
  EXPECT_TRUE(presenter->isIdle());
}

// A repeat call joins the running close and returns true, but one that brings its own completion
// gets false, so a caller must check the result before relying on that completion. The three calls
// finish the hide once.
TEST_F(GestureWindowPresenterTest, ASecondTimedCloseIsTakenOnlyWithoutACompletion) {
  window->orderFront();
  ASSERT_TRUE(presenter->beginTimedClose(*window, false, {}));
  EXPECT_TRUE(presenter->beginTimedClose(*window, false, {}));
  EXPECT_FALSE(presenter->beginTimedClose(*window, false, [] {}));
  advance(1.0);
  EXPECT_EQ(calls.count(QStringLiteral("finishWindowHide")), 1);
}

TEST_F(GestureWindowPresenterTest, ACloseDuringAnOpenLandingFinishesTheOpenFirst) {
  ASSERT_TRUE(presenter->presentWindow(*window));
  advance(0.05);
  ASSERT_LT(window->alphaValue(), 1.0);
  ASSERT_TRUE(presenter->beginTimedClose(*window, true, {}));
  // The open ended opened (its completion ran), and the close starts from alpha 1.
  EXPECT_EQ(calls.count(QStringLiteral("markWindowVisible")), 1);
  EXPECT_EQ(presenter->displayedProgress(), 0);
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: begin timed close (Launchpad exit)")));
  EXPECT_TRUE(logs.last().endsWith(QStringLiteral(", Launchpad exit curve")));
  advance(0.5);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(presenter->isIdle());
}

// A start needs both the launchpadEntrance style and no active gesture session; in the other cases
// no session appears and the window stays opaque.
TEST_F(GestureWindowPresenterTest, TimedOpenRunsOnlyForTheEntranceStyleWhenIdle) {
  struct Case {
    LaunchAnimationStyle style;
    bool gestureActive;
    bool starts;
  } cases[] = {{LaunchAnimationStyle::launchpadEntrance, false, true},
               {LaunchAnimationStyle::disabled, false, false},
               {LaunchAnimationStyle::buildUp, false, false},
               {LaunchAnimationStyle::growing, false, false},
               {LaunchAnimationStyle::launchpadEntrance, true, false}};
  window->orderFront();
  for (const Case& c : cases) {
    settings->setLaunchAnimationStyle(c.style);
    settings->isInteractiveGestureSessionActive = c.gestureActive;
    presenter->beginTimedOpen(*window);
    EXPECT_EQ(presenter->session().has_value(), c.starts) << int(c.style);
    advance(1.0);
    EXPECT_TRUE(presenter->isIdle());
    EXPECT_EQ(window->alphaValue(), 1.0);
  }
}

TEST_F(GestureWindowPresenterTest, InterruptionsLogTheAlphaTheyStoppedAt) {
  window->orderFront();
  presenter->beginTimedOpen(*window);
  advance(0.05);
  presenter->beginInteractive(GestureWindowPresenter::Direction::close);
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: landing interrupted by a new gesture at alpha -1.00")));
  // The zoom of the timed open ended at 1; the close gesture now tracks.
  EXPECT_TRUE(presenter->isTracking());
  presenter->updateInteractiveProgress(0.5);
  // The displayed progress trails the one requested, so it gets half a second to catch up; a close
  // at progress 0.5 then shows alpha 1 - 0.5 = 0.5.
  advance(0.5);
  EXPECT_NEAR(window->alphaValue(), 0.5, 0.01);
  // A close landing interrupted by an open gesture re-shows the window at the alpha it had.
  presenter->endInteractive(true, 0.5, 0);
  advance(0.05);
  // Read before the new gesture, because the log line and the re-shown window are both held to
  // this alpha; starting the open from 0 would make the window blink.
  const double shown = window->alphaValue();
  presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: landing interrupted by a new gesture at alpha %1")
                         .arg(QString::asprintf("%.2f", shown))));
  EXPECT_TRUE(window->isVisible());
  EXPECT_NEAR(window->alphaValue(), shown, 1e-9);
  EXPECT_EQ(presenter->session()->kind, GestureWindowPresenter::SessionKind::interactiveOpen);
}

TEST_F(GestureWindowPresenterTest, InteractiveOpenNeedsAHiddenWindowAndClampsItsProgress) {
  window->orderFront();
  presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  EXPECT_TRUE(presenter->isIdle());  // already shown

  window->orderOut();
  presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  ASSERT_TRUE(presenter->isTracking());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->alphaValue(), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in, shown;
  } cases[] = {{1.7, 1.0}, {-0.3, 0.0}, {nan, 0.0}, {0.5, 0.5}};
  // The cases share one session, each starting from where the last one settled. A NaN has to count
  // as 0, since one let through could reach the window's alpha.
  for (const Case& c : cases) {
    presenter->updateInteractiveProgress(c.in);
    advance(0.5);
    EXPECT_NEAR(window->alphaValue(), c.shown, 1e-9) << c.in;
    EXPECT_NEAR(*entrance.progress(), c.shown, 1e-9);
  }
  // The half still to go at 4 per second takes 0.125 s, and 1.5 times that is 0.1875 s, logged as
  // 0.19; this lies above the floor of 0.12 s, so it stands.
  presenter->endInteractive(true, 0.5, 4.0);
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: commit open at progress 0.50, gesture velocity 4.00/s")));
  // A flick of 4 with half the way left: 0.19 s.
  EXPECT_TRUE(logged(QStringLiteral("GestureWindowPresenter: landing to 1.0 with velocity 4.00/s, response 0.19s")));
  presenter->updateInteractiveProgress(0.1);  // ignored while landing
  advance(1.0);
  EXPECT_EQ(window->alphaValue(), 1.0);
  EXPECT_TRUE(presenter->isIdle());
}

TEST_F(GestureWindowPresenterTest, WithoutAnyMainWindowAnOpenFallsBackToTheShell) {
  window->close();
  window.reset();
  int shows = 0;
  presenter->services().showMainWindow = [&] { ++shows; };
  presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  EXPECT_EQ(presenter->session()->kind, GestureWindowPresenter::SessionKind::fallbackOpen);
  // Beginning only opens the session; showMainWindow waits for the end of the gesture, which comes
  // here with commit set to true.
  EXPECT_EQ(shows, 0);
  presenter->endInteractive(true, 0.8, 1);
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(presenter->isIdle());
}

// The Dock goes back later than 0.23 s into a landing, and closeWithoutAnimation before then has
// to call that off. The further second of clock time would bring out a handover left pending, and
// a close that is cut short still finishes the hide exactly once.
TEST_F(GestureWindowPresenterTest, DockIsHandedBackOnlyToACloseStillLanding) {
  struct Case {
    std::optional<double> closedAt;  // closed without animation this long after the start
    bool handedBack;
  } cases[] = {{std::nullopt, true}, {0.1, false}, {0.23, false}};
  for (const Case& c : cases) {
    calls.clear();
    auto w = makeMainWindow();
    w->orderFront();
    ASSERT_TRUE(presenter->beginTimedClose(*w, false, {}));
    if (c.closedAt) {
      advance(*c.closedAt);
      presenter->closeWithoutAnimation(*w);
    }
    advance(1.0);
    EXPECT_EQ(calls.count(QStringLiteral("handDockBack: a window close")), c.handedBack ? 1 : 0);
    EXPECT_EQ(calls.count(QStringLiteral("finishWindowHide")), 1);
  }
}

// Both windows are visible but transparent, and there is one session to give: the first window
// takes it and the second is made opaque at once, so that it is not left invisible.
TEST_F(GestureWindowPresenterTest, FadeInMakesTheFirstTransparentWindowLandAndTheOthersOpaque) {
  auto second = makeMainWindow();
  for (auto* w : {window.get(), second.get()}) {
    w->orderFront();
    w->setAlphaValue(0);
  }
  presenter->fadeInMainWindow();
  EXPECT_EQ(presenter->session()->window.lock(), window);
  EXPECT_EQ(second->alphaValue(), 1.0);
  advance(1.0);
  EXPECT_EQ(window->alphaValue(), 1.0);

  window->setAlphaValue(0);
  // The window is transparent again and would qualify for a landing, so only this answer keeps the
  // presenter idle.
  presenter->services().isLauncherStyleTransitionActive = [] { return true; };
  presenter->fadeInMainWindow();
  EXPECT_TRUE(presenter->isIdle());
}

TEST_F(GestureWindowPresenterTest, FramesAreClampedAndAFrameAfterTheEndDoesNothing) {
  window->orderOut();
  presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  presenter->updateInteractiveProgress(1);
  // A frame 0.2 s after the last one smooths over 0.05 s only.
  presenter->tick(10.0, 10.0 + 1.0 / 60);
  const double first = presenter->displayedProgress();
  presenter->tick(10.2, 10.2 + 1.0 / 60);
  // A frame covers 1 - exp(-dt / 0.03) of the distance left. With dt held to 0.05 that is about
  // 0.81; the real gap of 0.2 would give about 0.999, and the window would all but jump to its
  // target.
  const double expected = first + (1 - first) * (1 - std::exp(-0.05 / 0.03));
  EXPECT_NEAR(presenter->displayedProgress(), expected, 1e-9);
  presenter->closeWithoutAnimation(*window);
  EXPECT_TRUE(presenter->isIdle());
  EXPECT_FALSE(window->isVisible());
  // A frame that arrives after the session is gone must leave the progress at 0 and not start the
  // display link again.
  presenter->tick(10.3, 10.3 + 1.0 / 60);
  EXPECT_EQ(presenter->displayedProgress(), 0);
  EXPECT_FALSE(presenter->hasDisplayLink());
}

// The content's sublayer transform scales both subviews, so the backdrop is given the inverse, 1 /
// 1.05 or about 0.952, and the product comes back to 1. The grid has no transform of its own and
// takes the zoom.
TEST_F(GestureWindowPresenterTest, TheContentZoomLeavesBackdropsInPlace) {
  window->orderFront();
  presenter->setContentScale(*window, 1.05);
  kit::View& content = *window->contentView();
  EXPECT_NEAR(content.layer()->sublayerTransform().m11(), 1.05, 1e-9);
  const auto counter = presenter->counterScaledLayers();
  ASSERT_EQ(counter.size(), 1u);
  EXPECT_EQ(counter.front(), content.subviews()[0]->layer());
  EXPECT_NEAR(counter.front()->transform().m11(), 1 / 1.05, 1e-9);
  EXPECT_TRUE(content.subviews()[1]->layer()->transform().isIdentity());
  // Returning to 1 has to undo the inverse as well as the zoom and forget the layer, or the
  // backdrop would stay about 5 percent too small.
  presenter->setContentScale(*window, 1);
  EXPECT_TRUE(content.layer()->sublayerTransform().isIdentity());
  EXPECT_TRUE(content.subviews()[0]->layer()->transform().isIdentity());
  EXPECT_TRUE(presenter->counterScaledLayers().empty());
}

}  // namespace
