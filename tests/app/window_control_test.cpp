// The window control: visibility, open at login, the launch hold and the launched application.

#include "shell_fixture.h"

#include "kit/event.h"
#include "kit/window_server_testing.h"

#include <QFile>

namespace {

using WindowControlTest = ShellTest;

// Dock presence and the menu bar item vary independently, so all four pairs are tried: regular
// goes with a Dock icon, accessory without one.
TEST_F(WindowControlTest, VisibilitySetsThePolicyAndTheMenuBarItem) {
  struct Case {
    TilefoldVisibility visibility;
    kit::ActivationPolicy policy;
    bool menuBarItem;
  };
  // The row order matters: the last case leaves dockOnly applied, and the check after the loop
  // expects the name DockOnly in its log line.
  const Case cases[] = {
      {TilefoldVisibility::dockAndMenuBar, kit::ActivationPolicy::regular, true},
      {TilefoldVisibility::menuBarOnly, kit::ActivationPolicy::accessory, true},
      {TilefoldVisibility::hidden, kit::ActivationPolicy::accessory, false},
      {TilefoldVisibility::dockOnly, kit::ActivationPolicy::regular, false},
  };
  for (const Case& c : cases) {
    settings->setTilefoldVisibility(c.visibility);
    control->applyAppVisibility();
    EXPECT_EQ(kit::application().activationPolicy(), c.policy) << rawValue(c.visibility).toStdString();
    EXPECT_EQ(control->isMenuBarItemVisible(), c.menuBarItem) << rawValue(c.visibility).toStdString();
  }
  // Applying the same visibility again writes only the two framing lines.
  lines.clear();
  control->applyAppVisibility();
  EXPECT_EQ(lines, (QStringList{"SettingsManager: Applying app visibility - DockOnly",
                                "SettingsManager: App visibility applied successfully"}));
}

TEST_F(WindowControlTest, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
  const QString path = control->autostartEntryPath();
  // No file exists yet, and a missing entry reads as false, not as an empty result.
  EXPECT_EQ(readAutostartEntry(path), false);
  settings->setOpenAtLogin(true);
  control->applyOpenAtLogin();
  ASSERT_TRUE(QFile::exists(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Exec=\"/opt/tilefold/bin/tilefold\""));
  EXPECT_EQ(readAutostartEntry(path), true);
  settings->setOpenAtLogin(false);
  control->applyOpenAtLogin();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(lines.contains(QStringLiteral("SettingsManager: Registered Tilefold for launch at login")));
  EXPECT_TRUE(lines.contains(QStringLiteral("SettingsManager: Unregistered Tilefold from launch at login")));
}

// Blanks around a line and a carriage return at its end must not matter, as the second and third
// cases show. The value has to match as a whole: truely does not count as true. Empty text reads
// as enabled, unlike a missing file, which readAutostartEntry reports as false in the test above.
TEST(AutostartEntryTest, AnEntryTurnedOffByTheDesktopReadsAsDisabled) {
  const struct {
    const char* text;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nExec=tilefold\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=tilefold\n  Hidden=True  \n", false},
      {"[Desktop Entry]\r\nX-GNOME-Autostart-enabled=false\r\n", false},
      {"[Desktop Entry]\nHidden=truely\n", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(autostartEntryEnabled(c.text), c.enabled) << c.text;
}

TEST_F(WindowControlTest, TheLoginItemStartsTheExecutableThePlatformReports) {
  // Without a command line of its own, the entry starts the program's executable; a path with
  // blanks and a quote reaches the entry quoted.
  backend.mutableMainBundle().executablePath = QStringLiteral("/opt/Tile \"fold\"/tilefold");
  // The empty last member is the missing command line, so the entry falls back to the
  // executablePath set above. A folder of its own keeps this entry apart from that of the
  // fixture's control.
  WindowControl plain(*settings, fade, shell, {logger(), backend.root() + QStringLiteral("/plain-autostart"), {}});
  settings->setOpenAtLogin(true);
  plain.applyOpenAtLogin();
  QFile file(plain.autostartEntryPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The quotes inside the path come out escaped with a backslash within the outer quotes, and the
  // newline in the expected text shows that no argument follows the path.
  EXPECT_TRUE(file.readAll().contains("Exec=\"/opt/Tile \\\"fold\\\"/tilefold\"\n"));
}

TEST_F(WindowControlTest, LaunchHoldKeepsTheLongerEndAndAClickOutsideEndsItOnce) {
  int ended = 0;
  backend.notificationCenter().addObserver(launchHoldEndedByClickNotification, [&](const kit::Notification&) { ++ended; });
  // The first hold ends at 1.2 s. The request made at 0.1 s would end at 0.32 s, so the hold still
  // being active at 0.6 s shows that the later end won.
  control->extendLaunchAnimationHold(1.2);
  advance(0.1);
  control->extendLaunchAnimationHold(0.22);  // never shortens the 1.2 s hold
  advance(0.5);
  EXPECT_TRUE(control->isLaunchHoldActive());
  EXPECT_TRUE(control->hasLaunchHoldClickMonitor());
  kit::Event click;
  click.type = kit::EventType::leftMouseDown;
  backend.testWindowServer().injectGlobalEvent(click);
  EXPECT_FALSE(control->isLaunchHoldActive());
  EXPECT_FALSE(control->hasLaunchHoldClickMonitor());
  // The monitor is gone after the first click, so a second one posts nothing and the count stays
  // at 1.
  backend.testWindowServer().injectGlobalEvent(click);
  EXPECT_EQ(ended, 1);

  // An expired hold removes its monitor at the next check, silently.
  control->extendLaunchAnimationHold(0.22);
  // This passes the 0.22 s end; the count staying at 1 below shows that running out is not
  // reported as a click.
  advance(0.3);
  EXPECT_FALSE(control->hasLaunchHoldClickMonitor());
  EXPECT_EQ(ended, 1);
}

TEST_F(WindowControlTest, LaunchedAppComesForwardByItsProcessAfterTheHide) {
  QList<qint64> activated;
  shell.on.activateApplication = [&](const LaunchedApplication& app) {
    activated << app.processIdentifier;
    return true;
  };
  // The process must be running in the simulated list, or the activation would be dropped as it is
  // for 5151 in the next test.
  backend.simulatedProcesses().add({QStringLiteral("Notes"), QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app")), 4242, false});
  // Begun before the registration, so that the launched application is held as pending instead of
  // being activated at once.
  settings->beginExternalAppLaunch();
  control->registerLaunchedApp(LaunchedApplication{4242, QStringLiteral("/Applications/Notes.app"), QStringLiteral("Notes")},
                               QStringLiteral("Notes"));
  EXPECT_TRUE(activated.isEmpty());  // waits for the window to finish hiding
  control->activatePendingLaunchedApp();
  EXPECT_EQ(activated, (QList<qint64>{4242}));
  // The first call used up the pending application, so repeating it activates nothing.
  control->activatePendingLaunchedApp();
  EXPECT_EQ(activated.size(), 1);

  // A name alone never brings some other program of that name forward.
  control->registerLaunchedApp(std::nullopt, QStringLiteral("Notes"));
  // Process 4242, also called Notes, is still running here, so a lookup by name would have found
  // it and raised the count to 2.
  EXPECT_EQ(activated.size(), 1);
}

TEST_F(WindowControlTest, ALaunchedAppWhoseProcessHasEndedIsNotBroughtForward) {
  QList<qint64> activated;
  shell.on.activateApplication = [&](const LaunchedApplication& app) {
    activated << app.processIdentifier;
    return true;
  };
  backend.simulatedProcesses().add({QStringLiteral("Quick"), std::nullopt, 5150, false});
  backend.simulatedProcesses().terminate(5150);
  control->registerLaunchedApp(LaunchedApplication{5150, QStringLiteral("/Applications/Quick.app"), QStringLiteral("Quick")},
                               QStringLiteral("Quick"));
  control->activatePendingLaunchedApp();
  // A process the machine never had is no more alive than one that ended.
  control->registerLaunchedApp(LaunchedApplication{5151, QStringLiteral("/Applications/Gone.app"), QStringLiteral("Gone")},
                               QStringLiteral("Gone"));
  control->activatePendingLaunchedApp();
  EXPECT_TRUE(activated.isEmpty());
}

// A desktop entry's program that handed its work to another process and left still has its
// windows, which the activation finds by the entry.
TEST_F(WindowControlTest, ADesktopEntryLaunchWhoseFirstProcessEndedIsStillBroughtForward) {
  QStringList activated;
  shell.on.activateApplication = [&](const LaunchedApplication& app) {
    activated << app.bundlePath;
    return true;
  };
  const QString entry = QStringLiteral("/usr/share/applications/org.example.Notes.desktop");
  // Process 5152 is not in the simulated list, just like 5151 above, but the path ends in .desktop
  // instead of .app, and such a launch is activated all the same.
  control->registerLaunchedApp(LaunchedApplication{5152, entry, QStringLiteral("Notes")}, QStringLiteral("Notes"));
  control->activatePendingLaunchedApp();
  EXPECT_EQ(activated, QStringList{entry});
}

}  // namespace
