// The application delegate: the start-up order, the three cases of showing the main window, two
// requests at once, hiding and reusing the window, and termination with its delay.

#include "shell_fixture.h"

#include "kit/window_server_testing.h"

namespace {

class DelegateTest : public ShellTest {
 protected:
  // Every start-up hook appends its name to the session log, so the order shows in one list.
  void recordStartUpHooks() {
    auto& s = shell.on;
    // Builds a hook that logs its own name. The name is kept as a bare pointer, which holds
    // because each call below passes a string literal; the hook also keeps the fixture's address,
    // so it must not run after the fixture is gone.
    const auto rec = [this](const char* name) { return [this, name] { lines << QStringLiteral("hook ") + QLatin1String(name); }; };
    s.createGestureWindowPresenter = rec("gesture presenter");
    s.applyRelaunchGrace = rec("relaunch grace");
    s.initializeGlobalEventManager = rec("global event manager");
    s.startFullScreenPresentation = rec("full-screen presentation");
    s.startLaunchpadDock = rec("Dock auto-hide");
    s.startDockClickMonitor = rec("Dock click monitor");
    s.startObservingMainWindowForMissionControl = rec("Mission Control");
    s.startCalendarIcon = rec("Calendar icon");
    s.syncAppStoreProgress = rec("App Store progress");
    s.startPinchIfEnabled = rec("pinch");
    s.performAutomaticBackupIfNeeded = rec("backup");
    s.startLaunchStats = rec("launch stats");
    s.startFavoritesStore = rec("favourites");
    s.checkInitialOnboarding = rec("onboarding check");
    s.pruneMenus = rec("prune menus");
  }

  // Shows the main window and lets 1.2 simulated seconds pass, enough for the opening fade to end.
  // The result is null when no window came up, so callers check it before use, and it does not own
  // the window.
  kit::Window* showAndSettle() {
    delegate->showMainWindow();
    advance(1.2);
    return mainWindows().empty() ? nullptr : mainWindows().front();
  }
};

TEST_F(DelegateTest, StartUpPreparesGesturesAnalyticsInputAndVisibilityThenStartsServicesThenOnboarding) {
  backend.mutableSystemInfo().platformName = QStringLiteral("Debian GNU/Linux");
  backend.mutableSystemInfo().platformVersion = QStringLiteral("12");
  backend.mutableSystemInfo().processorCount = 8;
  // 16 shifted by 30 bits is 16 GB in bytes, which the launch line below prints as "RAM=16 GB".
  // The ull suffix matters: the value does not fit in a 32-bit int.
  backend.mutableSystemInfo().memorySize = 16ull << 30;
  recordStartUpHooks();
  makeDelegate();
  delegate->applicationWillFinishLaunching();
  delegate->applicationDidFinishLaunching();
  advance(1.0);
  // This is the complete session log in order, so a log line added anywhere on the start-up path
  // fails the test too. The onboarding check is expected twice, both times after the menus are
  // pruned.
  const QStringList expected{
      "hook gesture presenter",
      "hook relaunch grace",
      "LAUNCH: Tilefold starting (Debian GNU/Linux 12), CPUs=8, RAM=16 GB",
      "LAUNCH: Applying analytics preference",
      "Usage analytics stand-in: configured (events stay in memory)",
      "Usage analytics stand-in: collection on",
      "LAUNCH: Analytics preference applied",
      "LAUNCH: Initializing GlobalEventManager...",
      "hook global event manager",
      "LAUNCH: GlobalEventManager initialized",
      "LAUNCH: Base initialization complete, applying app visibility",
      "SettingsManager: Applying app visibility - DockOnly",
      "SettingsManager: App visibility applied successfully",
      "LAUNCH: App visibility applied",
      "hook full-screen presentation",
      "hook Dock auto-hide",
      "hook Dock click monitor",
      "hook Mission Control",
      "hook Calendar icon",
      "hook App Store progress",
      "hook pinch",
      "hook backup",
      "hook launch stats",
      "hook favourites",
      "hook prune menus",
      "hook onboarding check",
      "hook onboarding check",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(AppDelegate::shared(), delegate.get());
}

TEST_F(DelegateTest, BuildsTheWindowOfEachPresentation) {
  struct Case {
    const char* name;
    bool compact;
    bool launcherStyle;
    // The compact frame is centred across the 1440 of the full-screen one: (1440 - 763) / 2 =
    // 338.5. Its vertical middle, 146.5 + 632 / 2 = 462.5, is the middle of the span from 25 to
    // 900, not of the full height.
    QRectF frame;
    int level;
    kit::StyleMask style;
  };
  using namespace kit::WindowStyle;
  const Case cases[] = {
      {"full screen", false, false, QRectF(0, 0, 1440, 900), kit::WindowLevel::normal, fullSizeContentView},
      {"compact, standard style", true, false, QRectF(338.5, 146.5, 763, 632), kit::WindowLevel::floating,
       titled | closable | miniaturizable | resizable | fullSizeContentView},
      {"compact, launcher style", true, true, QRectF(338.5, 146.5, 763, 632), kit::WindowLevel::floating,
       resizable | fullSizeContentView},
  };
  for (const Case& c : cases) {
    // The window of the previous case has to go first, or the next show would find and reuse it
    // instead of building one for the new settings. The delegate's windows are not released when
    // closed, as checked below, so that is switched on before closing. In the first round the list
    // may be empty.
    for (kit::Window* w : mainWindows()) {
      w->setReleasedWhenClosed(true);
      w->close();
    }
    // Cleared so that the creation line checked at the end of the round comes from this case and
    // not from an earlier one.
    lines.clear();
    // Both settings are in place before the delegate is made and asked for a window, since they
    // decide its frame, level and style.
    settings->setCompactMode(c.compact);
    settings->setMacOSLauncherStyle(c.launcherStyle);
    makeDelegate();
    kit::Window* window = showAndSettle();
    ASSERT_TRUE(window) << c.name;
    EXPECT_EQ(mainWindows().size(), 1u) << c.name;
    EXPECT_EQ(window->title(), QStringLiteral("Tilefold")) << c.name;
    EXPECT_EQ(window->frame(), c.frame) << c.name;
    EXPECT_EQ(window->level(), c.level) << c.name;
    EXPECT_EQ(window->styleMask(), c.style) << c.name;
    EXPECT_TRUE(window->isVisible()) << c.name;
    EXPECT_FALSE(window->releasedWhenClosed()) << c.name;
    EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0) << c.name;
    EXPECT_TRUE(delegate->hasVisibleWindow()) << c.name;
    EXPECT_TRUE(lines.contains(QStringLiteral("Proceeding to create new Tilefold window"))) << c.name;
  }
}

// Until the launch gate lets the main window appear, the window shows nothing of its own and
// draws no frames; it draws again when its content is revealed, and a later show holds nothing.
TEST_F(DelegateTest, TheHeldMainWindowDrawsNoFramesUntilItAppears) {
  // With the catalogue not loaded the launch gate stays shut, so the window is created but held
  // back.
  catalogueLoaded = false;
  makeDelegate();
  delegate->showMainWindow();
  advance(0.3);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window* window = mainWindows().front();
  // Reads what the window server was told, next to the window's own flag, so the test notices if
  // the two drift apart. It is a lambda because the record is read once while held and once after.
  const auto platformHoldsFrames = [&] { return backend.testWindowServer().peerRecord(*window).flushDisabled; };
  EXPECT_TRUE(window->isFlushWindowDisabled());
  EXPECT_TRUE(platformHoldsFrames());
  EXPECT_FALSE(lines.contains(QStringLiteral("GestureWindowPresenter: begin timed open")));

  catalogueLoaded = true;
  advance(0.1);
  EXPECT_FALSE(window->isFlushWindowDisabled());
  EXPECT_FALSE(platformHoldsFrames());
  // The gate must open because the catalogue is ready, not for some other reason, and it must do
  // so once.
  EXPECT_EQ(linesStartingWith({"LaunchPresentationGate: first appearance starts (ready"}).size(), 1);

  window->orderOut();
  delegate->showMainWindow();
  advance(0.1);
  EXPECT_FALSE(window->isFlushWindowDisabled());
}

TEST_F(DelegateTest, TwoRequestsAtOnceBuildOneWindow) {
  makeDelegate();
  delegate->showMainWindow();
  // No time passes between the two calls, so the second one meets the creation flag still held by
  // the first.
  delegate->showMainWindow();
  EXPECT_EQ(linesStartingWith({"Window creation"}),
            (QStringList{"Window creation already in progress (beginWindowCreation returned false)",
                         "Window creation already in progress, queuing retry in 150ms"}));
  advance(0.2);
  // The retry tests the flag again; the first request has finished by then, so it focuses.
  EXPECT_EQ(linesStartingWith({"Window creation"}).size(), 2);
  EXPECT_EQ(mainWindows().size(), 1u);
  EXPECT_TRUE(lines.contains(QStringLiteral("Focusing existing Tilefold window")));
  EXPECT_FALSE(delegate->isCreatingWindow());
}

TEST_F(DelegateTest, RetryWaitsWhileACreationHoldsTheFlagThenProceedsAfterThreeSeconds) {
  makeDelegate();
  bool stalled = false;
  // The first creation stalls for 3.5 s while another request comes in.
  QObject::connect(settings.get(), &SettingsManager::appsRefreshRequested, settings.get(), [&](bool, bool) {
    // Lets just the first signal through. The nested request, or a retry that runs during the
    // stall, may raise the signal again, and without this latch each one would stall in turn.
    if (std::exchange(stalled, true)) return;
    delegate->showMainWindow();
    // Time moves inside the first creation, so the retries of the second request run while the
    // flag is still held.
    advance(3.5);
  });
  delegate->showMainWindow();
  advance(0.1);
  // The nested request is refused once, then a retry comes every 150 ms until 3 s: 3000 / 150 = 20
  // more refusals, 21 in all. The first 19 retries queue another, and the twentieth gives up
  // waiting. The stall of 3.5 s is long enough to cover them.
  EXPECT_EQ(lines.count(QStringLiteral("Window creation already in progress (beginWindowCreation returned false)")), 21);
  EXPECT_EQ(linesStartingWith({"Window creation still in progress, retry "}).size(), 19);
  EXPECT_EQ(lines.count(QStringLiteral("Window creation still in progress after 3 s, proceeding anyway")), 1);
  // Proceeding anyway does not mean building a second window: the existing one is found and
  // focused.
  EXPECT_EQ(mainWindows().size(), 1u);
  EXPECT_TRUE(lines.contains(QStringLiteral("Focusing existing Tilefold window")));
}

TEST_F(DelegateTest, SurplusVisibleWindowsAreClosedAndTheFirstFocused) {
  makeDelegate();
  std::vector<std::shared_ptr<kit::Window>> windows;
  for (int i = 0; i < 3; ++i) {
    auto w = kit::Window::create(QRectF(10 * i, 0, 800, 600), kit::WindowStyle::titled);
    // These windows get the title but no identifier, so the title alone is enough for the delegate
    // to count them as its own.
    w->setTitle(QStringLiteral("Tilefold"));
    w->setReleasedWhenClosed(false);
    w->orderFront();
    windows.push_back(w);
  }
  delegate->openNewWindow();
  EXPECT_TRUE(lines.contains(QStringLiteral("Multiple Tilefold windows detected (3) -> closing extras")));
  EXPECT_EQ(linesStartingWith({"Closing extra Tilefold window: "}).size(), 2);
  EXPECT_TRUE(windows[0]->isVisible());
  EXPECT_FALSE(windows[1]->isVisible());
  EXPECT_FALSE(windows[2]->isVisible());
  // The window that is kept was 800 by 600; focusing it also gives it the frame of the current
  // presentation.
  EXPECT_EQ(windows[0]->frame(), QRectF(0, 0, 1440, 900));
}

TEST_F(DelegateTest, HideThenShowReusesTheWindowAndCleansUpOnce) {
  makeDelegate();
  // Counts of the two clean-up notifications, which a hide must post once each.
  int resets = 0, clears = 0;
  backend.notificationCenter().addObserver(QStringLiteral("ResetAppButtonState"), [&](const kit::Notification&) { ++resets; });
  backend.notificationCenter().addObserver(QStringLiteral("ClearSearchText"), [&](const kit::Notification&) { ++clears; });
  kit::Window* window = showAndSettle();
  ASSERT_TRUE(window);

  delegate->toggleMainWindow(QStringLiteral("test"));
  advance(0.06 + 0.15);
  EXPECT_TRUE(window->isVisible());  // still fading
  EXPECT_TRUE(fade.shouldFadeOut());
  // The fade is still running 0.21 s after the toggle and over by 0.51 s.
  advance(0.3);
  EXPECT_FALSE(window->isVisible());
  // The opacity is put back after the fade, so that the reused window does not come back
  // transparent.
  EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0);
  EXPECT_FALSE(delegate->hasVisibleWindow());
  EXPECT_FALSE(settings->isCloseAnimationInProgress);
  // A further second gives a late, duplicate clean-up the chance to show in the counts.
  advance(1.0);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(clears, 1);

  delegate->toggleMainWindow(QStringLiteral("test"));
  advance(0.5);
  EXPECT_EQ(mainWindows().size(), 1u);
  // The same window object must come back, not an equal one built anew.
  EXPECT_EQ(mainWindows().front(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(fade.shouldFadeOut());
  EXPECT_TRUE(lines.contains(QStringLiteral("Reusing hidden Tilefold window: ") + window->description()));
  EXPECT_EQ(resets, 1);
}

TEST_F(DelegateTest, TerminationWaitsForThePresentationControllerThenShutsDownInOrder) {
  makeDelegate();
  kit::application().setDelegate(delegate.get());
  QStringList steps;
  auto& s = shell.on;
  // The returned value is the number of seconds to wait before the program may end. Termination is
  // still pending right after terminate() and done once exactly that time has passed.
  s.prepareFullScreenForTermination = [] { return 0.25; };
  s.shutdownLaunchpadDock = [&] { steps << "Dock"; };
  s.shutdownFullScreenPresentation = [&] { steps << "presentation"; };
  s.cleanUpGlobalEventManager = [&] { steps << "event manager"; };
  kit::application().terminate();
  EXPECT_FALSE(backend.testWindowServer().terminated());
  advance(0.25);
  EXPECT_TRUE(backend.testWindowServer().terminated());
  EXPECT_EQ(steps, (QStringList{"Dock", "presentation", "event manager"}));
  // The application must not keep a pointer to the delegate, which goes away with the fixture.
  kit::application().setDelegate(nullptr);
}

TEST_F(DelegateTest, TurningUsageDataOffAfterLaunchStopsCollectionAndResetsItsDataOnce) {
  makeDelegate();
  delegate->applicationDidFinishLaunching();
  analytics->logAnalyticsEvent(QStringLiteral("ai_sorting_organize_apps"), {{"source", "settings_folders_tab"}});
  ASSERT_EQ(reporter.events().size(), 1);
  // Drops the start-up lines, so the counts at the end cover just the change of preference.
  lines.clear();
  settings->setSendAnonymousUsageData(false);
  advance(0.1);
  // The same value is set again after the first change has been handled, to show that a repeated
  // "off" neither resets the data nor logs a second time.
  settings->setSendAnonymousUsageData(false);
  advance(0.1);
  EXPECT_FALSE(reporter.isCollectionEnabled());
  EXPECT_TRUE(reporter.events().isEmpty());
  EXPECT_EQ(lines.filter(QStringLiteral("Usage analytics stand-in: data reset")).size(), 1);
  EXPECT_EQ(lines.count(QStringLiteral("Analytics collection disabled by the user's preference")), 1);
}

}  // namespace
