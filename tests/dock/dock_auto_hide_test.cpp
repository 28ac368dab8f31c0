// The Dock's auto-hide while the full-screen launcher shows: the controller's decisions on the
// Dock stand-in, and the backend's verification, retry and switch to scripts.

#include "dock/dock_auto_hide_backend.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "dock/launchpad_dock_controller.h"
#include "dock_fixture.h"
#include "kit/dock_stand_in.h"
#include "kit/user_defaults.h"

namespace {

class DockAutoHideTest : public DockTest {
 protected:
  DockAutoHideTest() : dock(backend.userDefaults(kit::DockStandIn::domainName)) {
    settings->setLaunchpadDockBehavior(true);
    settings->setCompactMode(false);
  }

  // Without the CoreDock pair, get and set stay empty and the backend works through scripts from
  // the start. runScript and log are set either way.
  DockAutoHideBackend::Dependencies backendDeps(bool withCoreDock = true) {
    DockAutoHideBackend::Dependencies deps;
    if (withCoreDock) {
      deps.coreDock.get = [this] { return dock.autoHideEnabled(); };
      deps.coreDock.set = [this](bool v) { dock.setAutoHideEnabled(v); };
    }
    deps.runScript = [this](const QString& source) { return runScript(source); };
    deps.log = [this](const QString& line) { lines << line; };
    return deps;
  }
  // Answers a script in this order: the error if one is set, a default outcome if scripts cannot
  // be created, then the script itself. A source with " to set " is a write whose value is read
  // from its ending; any other source is a query and returns the current value. Writes go straight
  // to the preference domain and not through setAutoHideEnabled.
  DockAutoHideBackend::ScriptOutcome runScript(const QString& source) {
    scripts << source;
    if (scriptError) return {true, std::nullopt, scriptError};
    if (!scriptsCreated) return {};
    if (source.contains(QLatin1String(" to set "))) {
      // System Events writes the preference itself.
      dock.domain().set(QStringLiteral("autohide"), source.endsWith(QLatin1String("true")));
      return {true, std::nullopt, std::nullopt};
    }
    return {true, dock.autoHideEnabled(), std::nullopt};
  }

  // Builds and starts the controller, so the Dock's value, the saved marker and the settings that
  // a start should see are set before this call. The environment reads windowShows and active each
  // time it is asked, so a test can change those afterwards without building a new controller.
  void make(bool withCoreDock = true) {
    LaunchpadDockController::Environment env;
    env.hasLauncherMainWindow = [this] { return windowShows; };
    env.isApplicationActive = [this] { return active; };
    env.isDeferringDockReveal = [] { return false; };
    env.isPresentedThroughPresentationOptions = [] { return false; };
    env.latchedLaunchpadStyleFolderAnimation = [] { return std::optional<bool>(); };
    env.log = [this](const QString& line) { lines << line; };
    controller = std::make_unique<LaunchpadDockController>(
        *settings, *catalogue, backend.standardUserDefaults(),
        std::make_unique<DockAutoHideBackend>(backendDeps(withCoreDock)), env);
    controller->start();
  }
  void advance(double s) { backend.virtualClock().advance(s); }
  // Empty when the key is absent, which is different from a saved false: an empty marker means no
  // value of the user's is waiting to be restored.
  std::optional<bool> marker() {
    return backend.standardUserDefaults().typedBool(LaunchpadDockController::savedUserAutoHideKey);
  }
  // Returns the controller's decisions since the last call, without the lines about CoreDock and
  // without the 26-character prefix. It also clears all collected lines, so some tests call it
  // just to drop what the setup logged.
  QStringList controllerLines() {
    QStringList out;
    for (const QString& l : lines) {
      if (l.startsWith(QLatin1String("LaunchpadDockController - ")) && !l.contains(QLatin1String("CoreDock")))
        out << l.mid(26);
    }
    lines.clear();
    return out;
  }
  void openFolder(bool open) {
    if (open) {
      Folder f = folder("Work", {app("Zed")});
      catalogue->setFolders({f});
      catalogue->setCurrentlyOpenFolder(f);
    } else {
      catalogue->setCurrentlyOpenFolder(std::nullopt);
    }
    // Lets the catalogue's change reach the controller, so a test sees the new decision without
    // calling refresh().
    backend.virtualClock().runUntilIdle();
  }

  kit::DockStandIn dock;
  std::unique_ptr<LaunchpadDockController> controller;
  bool windowShows = false;
  bool active = true;
  bool scriptsCreated = true;
  std::optional<QVariantMap> scriptError;
  QStringList scripts;
  QStringList lines;
};

TEST_F(DockAutoHideTest, TakesTheDockOverTheGridAndFoldersAndGivesItBack) {
  dock.setAutoHideEnabled(true);
  make();
  windowShows = true;
  controller->refresh();
  EXPECT_EQ(controllerLines(), (QStringList{"Took control (user auto-hide=true)", "Dock auto-hide -> false (main grid)"}));
  // The marker holds the user's own value and not the one being written: it stays true while the
  // Dock is set to false. Restoring it at the end removes it.
  EXPECT_EQ(marker(), true);
  EXPECT_FALSE(dock.autoHideEnabled());
  openFolder(true);
  EXPECT_EQ(controllerLines(), QStringList{"Dock auto-hide -> true (folder open)"});
  EXPECT_TRUE(dock.autoHideEnabled());
  openFolder(false);
  windowShows = false;
  controller->refresh();
  EXPECT_EQ(controllerLines(), (QStringList{"Dock auto-hide -> false (main grid)", "Restoring user Dock auto-hide=true"}));
  EXPECT_TRUE(dock.autoHideEnabled());
  EXPECT_FALSE(marker().has_value());
}

TEST_F(DockAutoHideTest, NothingIsTouchedWhenTheOptionDoesNotApply) {
  // The first case has the option off. The second has it on but in compact mode, where the
  // launcher is not full-screen.
  const struct {
    bool option, compact;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    settings->setLaunchpadDockBehavior(c.option);
    settings->setCompactMode(c.compact);
    make();
    windowShows = true;
    const int writes = dock.autoHideWrites();
    controller->refresh();
    // Two seconds give a delayed write time to show up in the count.
    advance(2);
    EXPECT_EQ(dock.autoHideWrites(), writes);
    EXPECT_FALSE(marker().has_value());
    EXPECT_TRUE(controllerLines().isEmpty());
  }
}

TEST_F(DockAutoHideTest, AFolderCloseWithoutTheLaunchpadAnimationShowsTheDockAfter80ms) {
  settings->setLaunchpadStyleFolderAnimation(false);
  make();
  windowShows = true;
  openFolder(true);
  controller->refresh();
  controllerLines();
  ASSERT_TRUE(dock.autoHideEnabled());
  // Announced while the catalogue still has the folder open. The decision is logged at once but
  // the write waits: at 70 ms the Dock is still hidden, at 90 ms it shows.
  controller->folderWillClose();
  EXPECT_EQ(controllerLines(), (QStringList{"Dock auto-hide -> false (main grid)", "Deferring write by 80 ms"}));
  advance(0.07);
  EXPECT_TRUE(dock.autoHideEnabled());
  advance(0.02);
  EXPECT_FALSE(dock.autoHideEnabled());
}

TEST_F(DockAutoHideTest, WaitingForTheZoomKeepsTheDockShownForUpToASecond) {
  make();
  windowShows = true;
  controller->refresh();
  // Called before the folder opens, so the change to auto-hide that the open folder would bring at
  // once is held back. After 0.99 s the Dock still shows, and after 1.01 s the held change has
  // been made.
  controller->waitForFolderZoom();
  openFolder(true);
  controller->refresh();
  EXPECT_FALSE(dock.autoHideEnabled());
  advance(0.99);
  EXPECT_FALSE(dock.autoHideEnabled());
  advance(0.02);
  EXPECT_TRUE(dock.autoHideEnabled());
}

TEST_F(DockAutoHideTest, AHandBackReleasesTheDockForThreeSecondsOfActivity) {
  dock.setAutoHideEnabled(true);
  make();
  windowShows = true;
  controller->refresh();
  controllerLines();
  controller->handDockBack(QStringLiteral("an app launch"));
  EXPECT_EQ(controllerLines(), (QStringList{"Handing the Dock back for an app launch", "Restoring user Dock auto-hide=true"}));
  EXPECT_TRUE(dock.autoHideEnabled());
  advance(1);
  controller->refresh();
  EXPECT_TRUE(dock.autoHideEnabled());
  // Another program is in front until the end of the release: the Dock stays the user's.
  active = false;
  // Makes 3.1 s since the hand-back, just past the release. The controller takes the Dock again on
  // the refresh after this program is active, not when the time runs out.
  advance(2.1);
  EXPECT_TRUE(dock.autoHideEnabled());
  active = true;
  controller->refresh();
  EXPECT_FALSE(dock.autoHideEnabled());
  // The companion tile and this process coming forward hand nothing back.
  controllerLines();
  controller->handleAppActivation(DockTileShortcutController::helperBundleIdentifier, 1);
  EXPECT_TRUE(controllerLines().isEmpty());
}

TEST_F(DockAutoHideTest, AValueLeftBehindByAKilledInstanceIsPutBackAtStart) {
  dock.setAutoHideEnabled(false);
  // This stands for an instance that ended before it could restore. The saved value alone triggers
  // the restore; no launcher window has to show.
  backend.standardUserDefaults().set(LaunchpadDockController::savedUserAutoHideKey, true);
  make();
  EXPECT_EQ(controllerLines(), QStringList{"Restoring Dock auto-hide=true left behind by a previous instance"});
  EXPECT_TRUE(dock.autoHideEnabled());
  EXPECT_FALSE(marker().has_value());
}

TEST_F(DockAutoHideTest, ShutdownRestoresAndNothingTakesTheDockAgain) {
  make();
  windowShows = true;
  controller->refresh();
  controller->shutdown();
  EXPECT_FALSE(controller->isActive());
  EXPECT_FALSE(marker().has_value());
  // The window still shows, so this refresh would take the Dock if shutdown were not final.
  controller->refresh();
  EXPECT_FALSE(controller->isActive());
}

TEST_F(DockAutoHideTest, BackendRetriesOnceThenSwitchesToScripts) {
  DockAutoHideBackend backendUnderTest(backendDeps());
  int failures = 0;
  backendUnderTest.onCoreDockFailure = [&] { ++failures; };
  // A Dock that ignores the calls but takes scripts.
  dock.setWriteFilter([](bool, bool current) { return current; });
  lines.clear();
  backendUnderTest.writeAutoHide(true);
  // Each step of 0.41 s takes in one check of the written value. The first check finds it
  // unchanged and retries, the second gives up on CoreDock and sends the same value by script.
  advance(0.41);
  EXPECT_TRUE(lines.contains("LaunchpadDockController - CoreDock write did not apply yet, retrying"));
  EXPECT_FALSE(backendUnderTest.usesAppleScriptFallback());
  advance(0.41);
  EXPECT_TRUE(lines.contains("LaunchpadDockController - CoreDock write did not apply, switching to AppleScript fallback"));
  EXPECT_TRUE(backendUnderTest.usesAppleScriptFallback());
  backend.virtualClock().runUntilIdle();
  // The failure is reported once for the switch, not once for each write that did not apply.
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(scripts, QStringList{DockAutoHideBackend::writeScript(true)});
  EXPECT_TRUE(dock.autoHideEnabled());
  // Later writes use the script only.
  backendUnderTest.writeAutoHide(false);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(scripts.size(), 2);
}

TEST_F(DockAutoHideTest, ScriptFailuresAreReported) {
  DockAutoHideBackend scriptsOnly(backendDeps(false));
  ASSERT_TRUE(scriptsOnly.usesAppleScriptFallback());
  struct Case {
    bool created;
    std::optional<QVariantMap> error;
    bool success;
    bool denied;
  };
  // The same backend runs through all three cases, and the refused authorisation comes last, after
  // the two that expect automation not to be denied.
  const Case cases[] = {
      {true, std::nullopt, true, false},
      {false, std::nullopt, false, false},  // a script that could not be created wrote nothing
      {true, QVariantMap{{"NSAppleScriptErrorNumber", -1743}, {"NSAppleScriptErrorMessage", "Not authorized"}}, false,
       true},
  };
  for (const Case& c : cases) {
    scriptsCreated = c.created;
    scriptError = c.error;
    // Starts empty so that a callback that never ran is told apart from one that reported false;
    // an empty value matches neither expectation.
    std::optional<bool> outcome;
    scriptsOnly.writeAutoHide(true, [&](bool ok) { outcome = ok; });
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(outcome, c.success);
    EXPECT_EQ(scriptsOnly.isAutomationDenied(), c.denied);
  }
  EXPECT_TRUE(lines.contains("LaunchpadDockController - AppleScript failed (-1743): Not authorized"));
  // Holding the value is not available when the backend has scripts alone, and the caller gets a
  // null result to handle.
  EXPECT_EQ(scriptsOnly.holdAutoHide(false, 0.7), nullptr);
}

}  // namespace
