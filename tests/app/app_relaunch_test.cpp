// Self-relaunch: the grace at the next start, the order of a relaunch (the shutdown steps run
// before the process ends), and the restart script receiving the program's path intact.

#include "app/app_relaunch.h"
#include "app/window_control.h"
#include "fake_shell_services.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/command_runner.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/main_window_configuration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class RelaunchTest : public ::testing::Test {
 protected:
  RelaunchTest() {
    AppRelaunch::resetForTesting();
  }
  ~RelaunchTest() override { AppRelaunch::resetForTesting(); }
  double nowSeconds() { return static_cast<double>(kit::clock().now().toMSecsSinceEpoch()) / 1000.0; }
  kit::UserDefaults& defaults() { return backend.standardUserDefaults(); }

  kit::TestBackend backend;
};

TEST_F(RelaunchTest, ARecentRelaunchIgnoresActivationsForThreeSeconds) {
  backend.simulatedScreens().setScreens(
      {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
  SettingsManager settings(backend.standardUserDefaults());
  settings.setCloseOnFocusLost(true);
  WindowFadeState fade;
  FakeShellServices shell;
  WindowControl control(settings, fade, shell, {});
  shell.on.relaunchGraceEndsAtMediaTime = [] { return AppRelaunch::activationGraceUntil(); };
  auto main = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::fullSizeContentView);
  main->setIdentifier(kMainWindowIdentifier);
  main->setTitle(QStringLiteral("Tilefold"));
  main->setReleasedWhenClosed(false);
  main->makeKeyAndOrderFront();
  const kit::RunningApplication other{QStringLiteral("Other"), QStringLiteral("org.example.other"), 5151};

  defaults().set(AppRelaunch::initiatedAtKey, nowSeconds() - 14);
  AppRelaunch::applyRelaunchGrace(defaults());
  EXPECT_FALSE(defaults().contains(AppRelaunch::initiatedAtKey));
  ASSERT_TRUE(AppRelaunch::activationGraceUntil().has_value());

  // A hide starts by asking the window to fade out.
  backend.virtualClock().advance(2.9);
  control.hideOnOtherAppActivation(other);
  EXPECT_FALSE(fade.shouldFadeOut());
  EXPECT_TRUE(main->isVisible());

  backend.virtualClock().advance(0.2);  // 3.1 s after the start: no grace any more
  control.hideOnOtherAppActivation(other);
  EXPECT_TRUE(fade.shouldFadeOut());
}

TEST_F(RelaunchTest, AnOldOrInvalidTimestampGrantsNothing) {
  defaults().set(AppRelaunch::initiatedAtKey, nowSeconds() - 16);
  AppRelaunch::applyRelaunchGrace(defaults());
  EXPECT_FALSE(defaults().contains(AppRelaunch::initiatedAtKey));
  EXPECT_FALSE(AppRelaunch::activationGraceUntil().has_value());

  for (double stored : {0.0, -5.0}) {
    defaults().set(AppRelaunch::initiatedAtKey, stored);
    AppRelaunch::applyRelaunchGrace(defaults());
    EXPECT_TRUE(defaults().contains(AppRelaunch::initiatedAtKey)) << stored;
    EXPECT_FALSE(AppRelaunch::activationGraceUntil().has_value());
  }
}

TEST_F(RelaunchTest, RelaunchStartsTheScriptRunsTheShutdownStepsThenExits) {
  QStringList steps;
  struct RecordingDelegate : kit::ApplicationDelegate {
    QStringList* steps;
    void applicationWillTerminate() override { *steps << QStringLiteral("delegate clean-up"); }
  } delegate;
  delegate.steps = &steps;
  kit::application().setDelegate(&delegate);
  kit::notificationCenter().addObserver(kit::AppNotification::willTerminate,
                                        [&](const kit::Notification&) { steps << QStringLiteral("launch statistics saved"); });
  QStringList arguments;
  AppRelaunch::Steps hooks = AppRelaunch::machineSteps();
  hooks.shutdownLaunchpadDock = [&] { steps << QStringLiteral("Dock restored"); };
  hooks.startDetached = [&](const QString& program, const QStringList& args, QString*) {
    steps << QStringLiteral("script ") + program;
    arguments = args;
    // The timestamp is written before the script may start the next instance.
    EXPECT_GT(defaults().doubleValue(AppRelaunch::initiatedAtKey), 0);
    return true;
  };
  hooks.openNewInstanceDirectly = [&](const QString&) { steps << QStringLiteral("direct open"); };
  hooks.releaseInstanceLock = [&] { steps << QStringLiteral("lock released"); };
  hooks.exitProcess = [&](int status) { steps << QStringLiteral("exit %1").arg(status); };

  AppRelaunch(hooks).relaunch();
  EXPECT_EQ(steps, QStringList({"Dock restored", "script /bin/sh", "delegate clean-up", "launch statistics saved", "exit 0"}));
  ASSERT_EQ(arguments.size(), 5);
  EXPECT_EQ(arguments.mid(0, 1), QStringList({"-c"}));
  EXPECT_EQ(arguments.at(2), QStringLiteral("TilefoldRelaunch"));
  // Nothing of the process id or the path is spliced into the script's text.
  EXPECT_FALSE(arguments.at(1).contains(arguments.at(3)));
  EXPECT_EQ(arguments.at(4), AppRelaunch::originalProgramPath());

  // A script that cannot start: the program is started directly, beside this process, which
  // has saved what it keeps and given up the instance lock by then; the process still exits.
  steps.clear();
  hooks.startDetached = [](const QString&, const QStringList&, QString* error) {
    *error = QStringLiteral("no shell");
    return false;
  };
  AppRelaunch(hooks).relaunch();
  EXPECT_EQ(steps, QStringList({"Dock restored", "delegate clean-up", "launch statistics saved", "lock released",
                                "direct open", "exit 0"}));
  kit::application().setDelegate(nullptr);
}

TEST_F(RelaunchTest, TheMachineSidesOfARelaunchGoThroughTheBackend) {
  // The program runs through a link: the script restarts the file the link leads to.
  const QString program = backend.root() + QStringLiteral("/opt/Tile fold");
  ASSERT_TRUE(QDir().mkpath(backend.root() + QStringLiteral("/opt")));
  {
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString link = backend.root() + QStringLiteral("/tilefold");
  ASSERT_TRUE(QFile::link(program, link));
  backend.mutableMainBundle().executablePath = link;
  const qint64 pid = kit::application().currentApplication().processIdentifier;

  AppRelaunch(AppRelaunch::machineSteps()).relaunch();
  const QList<kit::RecordingCommandRunner::Call>& calls = backend.recordingRunner().calls();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].detached);
  EXPECT_EQ(calls[0].program, QStringLiteral("/bin/sh"));
  EXPECT_EQ(calls[0].arguments, AppRelaunch::restartScriptArguments(pid, QFileInfo(program).canonicalFilePath()));
  // The process ends with the status the backend was given; here the test goes on.
  EXPECT_EQ(backend.testWindowServer().exitStatus(), 0);
}

TEST_F(RelaunchTest, TheScriptStartsTheProgramWithItsPathIntact) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Spaces, quotes and shell syntax in the path must reach the program untouched.
  const QString folder = root.path() + QStringLiteral("/it's a \"test\" $(touch pwned) dir");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString program = folder + QStringLiteral("/Tile fold");
  const QString marker = root.path() + QStringLiteral("/started");
  {
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$0\" > '%1'\n").arg(marker).toUtf8());
  }
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // An old process that has already ended: the script goes straight on.
  QProcess finished;
  finished.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(finished.waitForFinished(5000));
  const qint64 oldPid = finished.processId() > 0 ? finished.processId() : 999999;

  QProcess script;
  script.setWorkingDirectory(root.path());
  script.start(QStringLiteral("/bin/sh"), AppRelaunch::restartScriptArguments(oldPid, program));
  ASSERT_TRUE(script.waitForFinished(10000));
  EXPECT_EQ(script.exitCode(), 0);

  // The started program writes the marker on its own schedule.
  QDeadlineTimer deadline(5000);
  while (!QFile::exists(marker) && !deadline.hasExpired()) QThread::msleep(20);
  QFile written(marker);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), program);
  EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/pwned")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

TEST_F(RelaunchTest, TheScriptGivesUpWhenTheProgramCannotStart) {
  QProcess script;
  script.start(QStringLiteral("/bin/sh"),
               AppRelaunch::restartScriptArguments(999999, QStringLiteral("/nonexistent/Tile fold")));
  ASSERT_TRUE(script.waitForFinished(15000));
  EXPECT_EQ(script.exitCode(), 1);
}

}  // namespace
