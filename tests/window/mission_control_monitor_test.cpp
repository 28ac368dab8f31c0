// The overview watch over a simulated window list: a surface up before polling starts never
// closes the launcher; a new opening closes it once, and only after the surface was gone for
// three polls does its return count again; entries without numbers and other layers are no
// surface; without either process nothing polls; closing the window stops the polls.

#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_list.h"
#include "window/mission_control_monitor.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a MissionControlMonitor by hand: the fixture gives it a simulated window list and
// replaces its service callbacks, so a test scripts what is on screen, moves the virtual clock one
// poll interval at a time and reads the outcome from calls. What the list holds at start() decides
// whether the first surface seen counts as a new opening. The table tests share one monitor
// between their cases, so each case clears calls first and stops the monitor at its end.
constexpr qint64 kDock = 77;
constexpr qint64 kWindowManager = 88;

class MissionControlMonitorTest : public ::testing::Test {
 protected:
  MissionControlMonitorTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    // The two owners get different numbers so that a test can pair either of them with the other's
    // layer.
    list.setProcess(MissionControlMonitor::dockBundleIdentifier, kDock);
    list.setProcess(MissionControlMonitor::windowManagerBundleIdentifier, kWindowManager);
    monitor = std::make_unique<MissionControlMonitor>(&list);
    // The closing callbacks only append a name to calls, so both the kind and the number of closes
    // can be compared. The two flags are read through this at each call, so a test can change them
    // between runs without building a new monitor.
    auto& s = monitor->services();
    s.delegateExists = [] { return true; };
    s.quitOnWindowClose = [this] { return quitOnClose; };
    s.isGestureTracking = [this] { return tracking; };
    s.closeMainWindow = [this](bool) { calls << QStringLiteral("close"); };
    s.closeWindowAndQuit = [this](bool) { calls << QStringLiteral("close and quit"); };
    s.quitAfterMissionControl = [this] { calls << QStringLiteral("quit after Mission Control"); };
    window = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::borderless);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    window->orderFront();
  }
  // The callbacks use calls and the flags, so the monitor goes while every other member still
  // exists; plain member destruction would take calls and window before it.
  ~MissionControlMonitorTest() override { monitor.reset(); }

  // The surface for one poll (0.1 s) each.
  void polls(std::initializer_list<bool> surface, qint64 owner = kDock, int layer = 18) {
    // The list is set before the clock moves, so the poll at the end of the interval sees this
    // entry.
    for (const bool up : surface) {
      list.setOnScreenWindows(up ? std::vector<kit::WindowListEntry>{{owner, layer}} : std::vector<kit::WindowListEntry>{});
      backend.virtualClock().advance(MissionControlMonitor::kPollInterval);
    }
  }

  kit::TestBackend backend;
  kit::SimulatedWindowList list;
  std::unique_ptr<MissionControlMonitor> monitor;
  std::shared_ptr<kit::Window> window;
  QStringList calls;
  bool quitOnClose = false;
  bool tracking = false;
};

TEST_F(MissionControlMonitorTest, OnlyNewOpeningsCloseTheLauncher) {
  // closes is the total for the run. In the fourth case the first poll closes once; the gaps that
  // follow last one and two polls, short of three, so neither return counts and the total stays 1.
  struct Case {
    const char* name;
    bool upAtStart;
    std::vector<bool> polls;
    int closes;
  } cases[] = {
      {"already open when shown", true, {true, true, true}, 0},
      {"dismissed for three polls, then opened", true, {false, false, false, true}, 1},
      {"dismissed for two polls only", true, {false, false, true}, 0},
      {"opened twice within 300 ms", false, {true, false, true, false, false, true}, 1},
      {"opened, gone three polls, opened", false, {true, false, false, false, true}, 2},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Set before start(), since a surface already up at that moment must not count as an opening.
    list.setOnScreenWindows(c.upAtStart ? std::vector<kit::WindowListEntry>{{kDock, 18}} : std::vector<kit::WindowListEntry>{});
    monitor->start();
    for (const bool up : c.polls) polls({up});
    EXPECT_EQ(calls.count(QStringLiteral("close")), c.closes) << c.name;
    monitor->stop();
  }
}

TEST_F(MissionControlMonitorTest, OnlyTheOverviewsOwnLayersAndNumberedEntriesCount) {
  struct Case {
    std::optional<qint64> owner;
    std::optional<int> layer;
    bool closes;
  } cases[] = {{kDock, 18, true},          {kWindowManager, 19, true}, {kDock, 19, false},
               {kWindowManager, 18, false}, {std::nullopt, 18, false},  {kDock, std::nullopt, false},
               {12345, 18, false}};
  for (const Case& c : cases) {
    calls.clear();
    list.setOnScreenWindows(std::vector<kit::WindowListEntry>{});
    // Starting on an empty list and polling once without a surface makes the entry below a new
    // opening, so only its owner and layer decide the result.
    monitor->start();
    polls({false});
    // Set directly because polls() cannot pass a missing owner or layer.
    list.setOnScreenWindows(std::vector<kit::WindowListEntry>{{c.owner, c.layer}});
    backend.virtualClock().advance(MissionControlMonitor::kPollInterval);
    EXPECT_EQ(!calls.isEmpty(), c.closes) << c.owner.value_or(-1) << " at " << c.layer.value_or(-1);
    monitor->stop();
  }
}

TEST_F(MissionControlMonitorTest, TheCloseFollowsTheSettingAndTheGesture) {
  struct Case {
    bool quit, tracking;
    const char* call;
  } cases[] = {{false, false, "close"}, {true, false, "close and quit"}, {true, true, "quit after Mission Control"}};
  for (const Case& c : cases) {
    calls.clear();
    quitOnClose = c.quit;
    tracking = c.tracking;
    list.setOnScreenWindows(std::vector<kit::WindowListEntry>{});
    monitor->start();
    polls({false, true});
    // Comparing the whole list also proves that no second callback ran beside the expected one.
    EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.call)});
    monitor->stop();
  }
}

TEST_F(MissionControlMonitorTest, NothingPollsWithoutEitherProcessAndClosingStopsThePolls) {
  kit::SimulatedWindowList empty;
  MissionControlMonitor lonely(&empty);
  lonely.start();
  EXPECT_FALSE(lonely.isPolling());

  monitor->startObservingMainWindow();
  EXPECT_TRUE(monitor->isPolling());
  monitor->start();  // while polling: the same run goes on
  EXPECT_TRUE(monitor->isPolling());
  window->close();
  // The fixture lets go of its own reference too, and the clock then runs so that work queued by
  // the close is done before the check.
  window.reset();
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(monitor->isPolling());
}

}  // namespace
