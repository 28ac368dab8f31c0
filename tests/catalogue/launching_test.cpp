/*
 * Follows AppManager::launchApp from the bundle or link it is given to a started process, a
 * fallback command or a reported failure. Each test first installs a workspace, whose probe
 * decides whether a process starts and whether it still seems alive, and then launches and moves
 * the virtual clock, which also drives the later check for an application that quit quickly. What
 * happened is read from the host's callbacks, the printed lines, the shared log and the backend's
 * recording runner, which collects the fallback's commands.
 */
#include "catalogue/app_launching.h"
#include "catalogue_fixture.h"
#include "support/recording_launch_host.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

class LaunchingTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    host.onPrint = [this](const QString& line) { printed << line; };
    launcher = makeCatalogue({}, &host);
    apps = systemPath("/Applications");
  }
  // Workspaces are installed by bare pointer, and several tests install a local one. Clearing it
  // here keeps the next test from starting with a pointer to a destroyed workspace.
  void TearDown() override {
    kit::installWorkspace(nullptr);
  }

  // A bundle whose executable is a shell script with the given body.
  QString writeScriptBundle(const QString& name, const QByteArray& body) {
    const QString bundle = writeBundle(apps, name, "org.example." + name.toLower());
    const QString exe = bundle + "/Contents/MacOS/" + name;
    writeFile(exe, "#!/bin/sh\n" + body + "\n");
    // The owner's execute bits are added to the permissions the file already has; without them the
    // system would not run the script.
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return bundle;
  }

  // A workspace whose processes are pretend ones: started with pid 777, alive while `alive`.
  void installPretendWorkspace() {
    // The list of system processes is empty, so nothing that really runs on the machine can be
    // taken for the launched application. isAlive reads the member at the time of the call, so a
    // test may change the answer after installing the workspace.
    kit::Workspace::ProcessProbe probe;
    probe.isAlive = [this](qint64) { return alive; };
    probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
    probe.startProcess = [this](const QString& program, const QStringList&, const QString&) {
      started << program;
      return std::optional<qint64>(777);
    };
    pretend = std::make_unique<kit::Workspace>(probe);
    kit::installWorkspace(pretend.get());
  }

  // Counts over the whole shared log, which may hold lines of earlier tests. Callers therefore
  // take a count before the launch and compare the difference.
  int logCount(const QString& text) const { return LogManager::shared().getAllLogs().count(text); }

  // Declared before the launcher, which is given its address, so it is destroyed after it.
  RecordingLaunchHost host;
  std::unique_ptr<AppManager> launcher;
  QString apps;
  QStringList printed;
  // Programs the pretend workspace was asked to start. Fallback commands do not appear here; they
  // go to the recording runner.
  QStringList started;
  bool alive = true;
  std::unique_ptr<kit::Workspace> pretend;
};

TEST_F(LaunchingTest, OpensTheBundleExecutableForReal) {
  kit::Workspace::ProcessProbe probe = kit::Workspace::systemProbe();
  // Processes are started for real, but the system's list is replaced by an empty one, so the
  // outcome does not depend on what else is running.
  probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
  kit::Workspace real(probe);
  kit::installWorkspace(&real);
  const QString marker = backend.root() + "/marker.txt";
  const QString bundle = writeScriptBundle("Marker", "echo launched >> '" + marker.toUtf8() + "'");
  QList<QUrl> recorded;
  host.onRecordLaunch = [&](const QUrl& url) { recorded << url; };

  launcher->launchApp(QUrl::fromLocalFile(bundle), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  // The process is real: wait for its side effect, not for a time.
  QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(marker) && !deadline.hasExpired()) QThread::msleep(10);
  ASSERT_TRUE(QFileInfo::exists(marker));
  EXPECT_EQ(recorded, QList<QUrl>{QUrl::fromLocalFile(bundle)});
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());  // no fallback
}

TEST_F(LaunchingTest, MissingExecutableTakesTheFallbackWhichReportsItsFailure) {
  kit::Workspace real;
  kit::installWorkspace(&real);
  const QString bundle = writeBundle(apps, "Broken", "org.example.broken");  // no executable inside
  const int failuresBefore = logCount("LAUNCH: fallback launch of Broken failed");

  launcher->launchApp(QUrl::fromLocalFile(bundle), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  ASSERT_FALSE(printed.isEmpty());
  // Only the two ends of the line are compared, because the text between them is the error's own
  // wording.
  EXPECT_TRUE(printed.first().startsWith("NSWorkspace primary launch failed for Broken: "));
  EXPECT_TRUE(printed.first().endsWith(". Falling back to /usr/bin/open -a."));
  EXPECT_EQ(logCount("LAUNCH: fallback launch of Broken failed"), failuresBefore + 1);
  // The fallback finds no executable either, so it gives up before any command reaches the runner
  // and leaves only its log line.
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
}

TEST_F(LaunchingTest, ExecutableNameLeavingTheBundleIsRefusedAsAFailedLaunch) {
  installPretendWorkspace();
  const QString bundle = writeScriptBundle("Escape", "exit 0");
  writeFile(backend.root() + "/payload", "#!/bin/sh\n");
  // Read from Contents/MacOS, the four steps up pass Contents, the bundle and Applications and end
  // in the folder above, so the name points outside the bundle.
  kit::writePropertyListFile(bundle + "/Contents/Info.plist",
                             QVariantMap{{"CFBundleName", "Escape"}, {"CFBundleExecutable", "../../../../payload"}});
  LogManager::shared();  // the session log takes the platform layer's lines
  const int refusalsBefore = logCount("WORKSPACE: Refused to start " + bundle);
  const int failuresBefore = logCount("LAUNCH: fallback launch of Escape failed");

  launcher->launchApp(QUrl::fromLocalFile(bundle), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  ASSERT_FALSE(printed.isEmpty());
  EXPECT_TRUE(printed.first().startsWith("NSWorkspace primary launch failed for Escape: "));
  EXPECT_TRUE(printed.first().endsWith(". Falling back to /usr/bin/open -a."));
  EXPECT_EQ(logCount("LAUNCH: fallback launch of Escape failed"), failuresBefore + 1);
  // One launch leaves two refusals, one on the primary road and one on the fallback: the second
  // road must not start what the first refused.
  EXPECT_EQ(logCount("WORKSPACE: Refused to start " + bundle), refusalsBefore + 2);
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
}

TEST_F(LaunchingTest, FallbackFindsTheApplicationByItsBundlePath) {
  installPretendWorkspace();
  // The Info.plist names no executable; the fallback finds Contents/MacOS/<bundle name>.
  const QString bundle = writeScriptBundle("Other", "exit 0");
  kit::writePropertyListFile(bundle + "/Contents/Info.plist", QVariantMap{{"CFBundleName", "Other"}});

  launcher->launchApp(QUrl::fromLocalFile(bundle), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  // Without an executable name the primary launch fails before any process is started, so the
  // single command below is the fallback's.
  EXPECT_TRUE(started.isEmpty());
  ASSERT_EQ(backend.recordingRunner().calls().size(), 1);
  const auto& call = backend.recordingRunner().calls().first();
  // The command is the bundle's executable itself, although the line printed for a fallback speaks
  // of /usr/bin/open.
  EXPECT_EQ(call.program, bundle + "/Contents/MacOS/Other");
  EXPECT_TRUE(call.detached);
}

TEST_F(LaunchingTest, QuickQuitRetryAndScopedFolderRoads) {
  struct Case {
    bool retry;
    bool aliveAfterwards;
    bool scoped;
    bool expectFallback;
    QString expectedLine;  // empty: none of the "Stopped accessing" lines
  };
  // In order: the process is gone and the retry is on, so the fallback runs and then ends the
  // folder access; the process lives, so nothing is retried; the process is gone but the retry is
  // off, so the launch counts as a success; and the first case again without a folder, where there
  // is no access to end and no line about it.
  const QList<Case> cases{
      {true, false, true, true, "Stopped accessing security-scoped resource after fallback CLI app launch"},
      {true, true, true, false, "Stopped accessing security-scoped resource after app launch (NSWorkspace success)"},
      {false, false, true, false,
       "Stopped accessing security-scoped resource after app launch (NSWorkspace success, quick-quit retry "
       "disabled)"},
      {true, false, false, true, ""},
  };
  installPretendWorkspace();
  const QString bundle = writeScriptBundle("Quick", "exit 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedLine.toStdString());
    // A fresh runner for each case, so that the counts below do not include the commands of the
    // case before.
    backend.recordingRunner() = kit::RecordingCommandRunner{};
    printed.clear();
    alive = c.aliveAfterwards;
    host.onRetryQuickQuitLaunches = [&] { return c.retry; };
    const std::optional<QUrl> scope = c.scoped ? std::optional(QUrl::fromLocalFile(apps)) : std::nullopt;

    launcher->launchApp(QUrl::fromLocalFile(bundle), scope, false, true);
    // The check comes 1.5 seconds after the launch: at 1.4 there is no fallback yet, and the next
    // 0.1 brings it.
    backend.virtualClock().advance(1.4);
    EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
    backend.virtualClock().advance(0.1);

    EXPECT_EQ(backend.recordingRunner().calls().size(), c.expectFallback ? 1 : 0);
    if (c.expectFallback) {
      EXPECT_TRUE(printed.contains("NSWorkspace launch appears to have closed quickly for Quick. Falling back to "
                                   "/usr/bin/open -a."));
    }
    const auto stopped = printed.filter("Stopped accessing");
    // The whole list is compared, so access ended twice, or by the wrong road, fails as well.
    EXPECT_EQ(stopped, c.expectedLine.isEmpty() ? QStringList{} : QStringList{c.expectedLine});
    backend.virtualClock().advance(5);  // the check runs once
    EXPECT_EQ(backend.recordingRunner().calls().size(), c.expectFallback ? 1 : 0);
  }
}

TEST_F(LaunchingTest, RunningUnderTheSameNameCountsAsRunning) {
  installPretendWorkspace();
  alive = false;
  kit::Workspace::ProcessProbe probe;
  probe.isAlive = [](qint64) { return false; };
  probe.startProcess = [](const QString&, const QStringList&, const QString&) { return std::optional<qint64>(9); };
  // The started process is reported as ended, yet the system lists another one called Quick. That
  // name is all that links it to the launch.
  probe.systemProcesses = [] {
    return std::vector<kit::WorkspaceApplication>{{"Quick", std::nullopt, 31, false, {}}};
  };
  kit::Workspace named(probe);
  kit::installWorkspace(&named);
  const QString bundle = writeScriptBundle("Quick", "exit 0");
  host.onRetryQuickQuitLaunches = [] { return true; };

  launcher->launchApp(QUrl::fromLocalFile(bundle), std::nullopt, false, true);
  backend.virtualClock().advance(1.5);
  // With the retry on and the started process gone, a fallback would be due at this moment; the
  // process of the same name prevents it.
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
}

TEST_F(LaunchingTest, LinkIsLaunchedAsItsTargetAndDeferredActivationIsRegistered) {
  installPretendWorkspace();
  const QString bundle = writeScriptBundle("Target", "exit 0");
  // The link has a name and a folder of its own, so a launch that did not resolve it would show in
  // the recorded URL, the started program and the registered name.
  const QString link = backend.root() + "/Shortcut.app";
  ASSERT_TRUE(QFile::link(bundle, link));
  QList<QUrl> recorded;
  QStringList registered;
  int begun = 0;
  host.onRecordLaunch = [&](const QUrl& url) { recorded << url; };
  host.onUsesRealLiquidGlass = [] { return true; };
  host.onBeginExternalAppLaunch = [&] { ++begun; };
  host.onRegisterLaunchedApp = [&](const std::optional<kit::WorkspaceApplication>& app,
                                                const QString& name) {
    // The "+app" suffix shows that the workspace's application came along with the name, and not
    // the name alone.
    registered << name + (app ? "+app" : "");
  };

  launcher->launchApp(QUrl::fromLocalFile(link), std::nullopt, true, true);
  backend.virtualClock().runUntilIdle();

  EXPECT_EQ(recorded, QList<QUrl>{QUrl::fromLocalFile(bundle)});
  EXPECT_EQ(started, QStringList{bundle + "/Contents/MacOS/Target"});
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(registered, QStringList{"Target+app"});
}

TEST_F(LaunchingTest, InstallInProgressOnlyEndsTheScope) {
  installPretendWorkspace();
  const QString bundle = writeScriptBundle("Busy", "exit 0");
  int counted = 0;
  int dockHandBacks = 0;
  host.onIsTrackingInstall = [&](const QString& path) { return path == bundle; };
  host.onRecordLaunch = [&](const QUrl&) { ++counted; };
  host.onHandDockBack = [&](const QString&) { ++dockHandBacks; };

  launcher->launchApp(QUrl::fromLocalFile(bundle), QUrl::fromLocalFile(apps), false, true);
  // Five seconds take in the 1.5-second check too, so neither the launch nor a later retry can
  // have slipped through.
  backend.virtualClock().advance(5);

  EXPECT_EQ(counted, 0);
  EXPECT_EQ(dockHandBacks, 0);
  EXPECT_TRUE(started.isEmpty());
  // Even the line about the end of the folder access is not printed on this road.
  EXPECT_TRUE(printed.isEmpty());
}

}  // namespace
