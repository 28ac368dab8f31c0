// Clicks on a dock while the full-screen launcher shows: which clicks count, the lifted window
// level, the hand-back, and the checks after the release on the virtual clock.

#include "dock/dock_click_monitor.h"
#include "dock_fixture.h"
#include "kit/window.h"

namespace {

// Collects the monitor's log lines and its calls to the environment in one list, so a test can
// check their order against each other. The window, the pointer's place over a dock and the active
// state are plain fields that the monitor reads through the environment.
class DockClickMonitorTest : public DockTest {
 protected:
  DockClickMonitorTest() {
    window = kit::Window::create(QRectF(0, 0, 800, 600));
    DockClickMonitor::Environment env;
    env.launcherMainWindow = [this] { return windowShows ? window.get() : nullptr; };
    env.isDockWindowUnderPointer = [this] { return overDock; };
    env.isApplicationActive = [this] { return active; };
    env.dockControllerHoldsDock = [] { return true; };
    env.handDockBack = [this](const QString& reason) { events << "hand back: " + reason; };
    env.clearAppLaunchRelease = [this] { events << "clear release"; };
    env.reapplyPresentation = [this] { events << "reapply"; };
    env.log = [this](const QString& line) { events << line; };
    monitor = std::make_unique<DockClickMonitor>(*settings, env);
  }
  // Sends press and release with no time between them, so the checks that follow are timed from
  // this call. Whether the click is on a dock depends on overDock and not on the coordinates.
  void click(kit::EventType down, kit::EventType up, kit::ModifierFlags flags = 0) {
    monitor->handleMouseEvent(kit::Event::mouse(down, {10, 10}, flags));
    monitor->handleMouseEvent(kit::Event::mouse(up, {10, 10}, flags));
  }

  std::shared_ptr<kit::Window> window;
  std::unique_ptr<DockClickMonitor> monitor;
  bool windowShows = true;
  bool overDock = true;
  bool active = true;
  QStringList events;
};

TEST_F(DockClickMonitorTest, OnlyLeftClicksOnADockOverTheFullScreenLauncherCount) {
  const struct {
    const char* name;
    kit::EventType down, up;
    kit::ModifierFlags flags;
    bool compact, shows, dock;
    bool counts;
  } cases[] = {
      {"left click on the dock", kit::EventType::leftMouseDown, kit::EventType::leftMouseUp, 0, false, true, true, true},
      {"right click", kit::EventType::rightMouseDown, kit::EventType::rightMouseUp, 0, false, true, true, false},
      {"control-click", kit::EventType::leftMouseDown, kit::EventType::leftMouseUp, kit::ModifierFlag::control, false,
       true, true, false},
      {"compact mode", kit::EventType::leftMouseDown, kit::EventType::leftMouseUp, 0, true, true, true, false},
      {"no launcher window", kit::EventType::leftMouseDown, kit::EventType::leftMouseUp, 0, false, false, true, false},
      {"elsewhere", kit::EventType::leftMouseDown, kit::EventType::leftMouseUp, 0, false, true, false, false},
  };
  for (const auto& c : cases) {
    settings->setCompactMode(c.compact);
    windowShows = c.shows;
    overDock = c.dock;
    events.clear();
    // Put back for each case, because the expected level is that of this case alone: floating
    // after a click that counts, unchanged after one that does not.
    window->setLevel(kit::WindowLevel::normal);
    click(c.down, c.up, c.flags);
    EXPECT_EQ(monitor->isLaunchPending(), c.counts) << c.name;
    EXPECT_EQ(window->level(), c.counts ? kit::WindowLevel::floating : kit::WindowLevel::normal) << c.name;
    EXPECT_EQ(events.contains("hand back: an app launch"), c.counts) << c.name;
    // Outlasts the longest wait, about 3.5 s, so no pending launch reaches into the next case.
    backend.virtualClock().advance(4);
  }
}

TEST_F(DockClickMonitorTest, AClickThatLaunchedNothingPutsEverythingBack) {
  click(kit::EventType::leftMouseDown, kit::EventType::leftMouseUp);
  // The check falls half a second after the release: at 0.49 s the launch is still pending, at
  // 0.51 s it is over. This program is still active then, so the click is taken to have launched
  // nothing.
  backend.virtualClock().advance(0.49);
  EXPECT_TRUE(monitor->isLaunchPending());
  backend.virtualClock().advance(0.02);
  EXPECT_FALSE(monitor->isLaunchPending());
  EXPECT_EQ(window->level(), kit::WindowLevel::normal);
  // The order matters as well as the content: the presentation is applied again before the release
  // is cleared.
  EXPECT_EQ(events, (QStringList{"DockClickMonitor - Click on the Dock", "hand back: an app launch",
                                 "DockClickMonitor - Dock click did not activate an app", "reapply", "clear release"}));
}

TEST_F(DockClickMonitorTest, AnotherProgramInFrontKeepsTheWindowRaisedForThreeSeconds) {
  click(kit::EventType::leftMouseDown, kit::EventType::leftMouseUp);
  active = false;
  // The first check at 0.5 s finds another program in front and keeps the window up for 3 s more.
  // That ends at 3.5 s, between this step and the next, and the presentation is not applied again.
  backend.virtualClock().advance(3.4);
  EXPECT_TRUE(monitor->isLaunchPending());
  EXPECT_EQ(window->level(), kit::WindowLevel::floating);
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(monitor->isLaunchPending());
  EXPECT_EQ(window->level(), kit::WindowLevel::normal);
  EXPECT_FALSE(events.contains("reapply"));
}

TEST_F(DockClickMonitorTest, AFloatingWindowStaysAsItWasAndOnlyTheLastClickCounts) {
  window->setLevel(kit::WindowLevel::floating);
  click(kit::EventType::leftMouseDown, kit::EventType::leftMouseUp);
  backend.virtualClock().advance(0.3);
  click(kit::EventType::leftMouseDown, kit::EventType::leftMouseUp);
  backend.virtualClock().advance(0.3);
  // The first release's check finds a newer click and does nothing.
  EXPECT_TRUE(monitor->isLaunchPending());
  // The releases were at 0 and 0.3 s. The first check, due at 0.5 s, has passed without effect;
  // the second is due at 0.8 s, and this step reaches 0.85 s. The window returns to the level it
  // had before the clicks, here floating and not normal.
  backend.virtualClock().advance(0.25);
  EXPECT_FALSE(monitor->isLaunchPending());
  EXPECT_EQ(window->level(), kit::WindowLevel::floating);
  EXPECT_EQ(events.count("DockClickMonitor - Dock click did not activate an app"), 1);
}

}  // namespace
