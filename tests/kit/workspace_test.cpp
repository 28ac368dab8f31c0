// Opening a bundle runs the file its information dictionary names in Contents/MacOS, and only
// such a file: the name is the bundle's data, never a path to somewhere else.

#include "kit/backend.h"
#include "kit/command_runner.h"
#include "kit/property_list.h"
#include "kit/session_log_sink.h"
#include "kit/test_backend.h"
#include "kit/workspace.h"
#include "support/qt_backend_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    kit::setSessionLogSink([this](const QString& line) { logged << line; });
    kit::Workspace::ProcessProbe probe;
    probe.isAlive = [](qint64) { return true; };
    probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
    probe.startProcess = [this](const QString& program, const QStringList&, const QString&) {
      started << program;
      return std::optional<qint64>(4242);
    };
    workspace = std::make_unique<kit::Workspace>(probe);
  }
  ~WorkspaceTest() override { kit::setSessionLogSink({}); }

  static void writeExecutable(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  }

  // A bundle under the temporary folder whose Info.plist names `executable` (no key when null).
  QString writeBundle(const QString& name, const std::optional<QString>& executable) {
    const QString bundle = dir.path() + "/Applications/" + name + ".app";
    QDir().mkpath(bundle + "/Contents/MacOS");
    QVariantMap info{{"CFBundleName", name}};
    if (executable) info.insert("CFBundleExecutable", *executable);
    EXPECT_TRUE(kit::writePropertyListFile(bundle + "/Contents/Info.plist", info));
    return bundle;
  }

  QStringList refusals() const { return logged.filter("WORKSPACE: Refused to start "); }

  QTemporaryDir dir;
  QStringList logged;
  QStringList started;
  kit::RecordingCommandRunner runner;
  std::unique_ptr<kit::Workspace> workspace;
};

TEST_F(WorkspaceTest, NamesThatLeaveContentsMacOSAreRefusedByBothLaunchersAndLogged) {
  // Executables that a name leaving Contents/MacOS could reach.
  writeExecutable(dir.path() + "/outside");
  writeExecutable(dir.path() + "/Applications/Evil.app/Contents/Helper");
  struct Case {
    QString name;
    QString why;  // in the log line
  };
  const QList<Case> cases{
      {"../../../../outside", "is a path"},
      {"../Helper", "is a path"},
      {dir.path() + "/outside", "is a path"},
      {"sub/tool", "is a path"},
      {"..", "names a folder"},
      {".", "names a folder"},
      {"", "is empty"},
      {"tool\nWORKSPACE: forged line", "holds control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    logged.clear();
    const QString bundle = writeBundle("Evil", c.name);
    // The bundle keeps a conventional executable too: the fallback must not start it instead.
    writeExecutable(bundle + "/Contents/MacOS/Evil");
    writeExecutable(bundle + "/Contents/MacOS/sub/tool");

    const kit::WorkspaceOpenResult result = workspace->openApplication(QUrl::fromLocalFile(bundle), true);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(result.errorDescription.contains("outside its Contents/MacOS folder")) << result.errorDescription.toStdString();
    QString error;
    EXPECT_FALSE(workspace->openWithFallbackLauncher(runner, bundle, &error));
    EXPECT_FALSE(error.isEmpty());

    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(runner.calls().isEmpty());
    const QStringList lines = refusals();
    ASSERT_EQ(lines.size(), 2) << logged.join('\n').toStdString();  // one for each launcher
    EXPECT_TRUE(lines.first().contains(bundle));
    EXPECT_TRUE(lines.first().contains(c.why)) << lines.first().toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.contains('\n'));
  }
}

TEST_F(WorkspaceTest, LinksAreFollowedOnlyWhileTheyStayInContentsMacOS) {
  writeExecutable(dir.path() + "/outside");
  const QString bundle = writeBundle("Linked", "Linked");
  const QString macOS = bundle + "/Contents/MacOS/";

  // A link out of the bundle: refused, by its own name and by the fallback's conventions.
  ASSERT_TRUE(QFile::link(dir.path() + "/outside", macOS + "Linked"));
  EXPECT_FALSE(workspace->openApplication(QUrl::fromLocalFile(bundle), true).succeeded());
  EXPECT_FALSE(kit::Workspace::fallbackExecutable(bundle));
  writeBundle("Linked", std::nullopt);  // no name: the fallback looks by the bundle's name
  EXPECT_FALSE(kit::Workspace::fallbackExecutable(bundle));
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(refusals().size(), 3);
  EXPECT_TRUE(refusals().first().contains("leads to " + QFileInfo(dir.path() + "/outside").canonicalFilePath()));

  // A link to another file of Contents/MacOS is the bundle's own business.
  QFile::remove(macOS + "Linked");
  writeExecutable(macOS + "real");
  ASSERT_TRUE(QFile::link(macOS + "real", macOS + "Linked"));
  writeBundle("Linked", "Linked");
  logged.clear();
  EXPECT_TRUE(workspace->openApplication(QUrl::fromLocalFile(bundle), true).succeeded());
  EXPECT_EQ(started, QStringList{macOS + "Linked"});
  EXPECT_TRUE(refusals().isEmpty());
}

TEST_F(WorkspaceTest, AGoodNameStartsAndAMissingOneLeavesTheFallbackItsConventions) {
  const QString bundle = writeBundle("Good", "good-tool");
  writeExecutable(bundle + "/Contents/MacOS/good-tool");
  const kit::WorkspaceOpenResult result = workspace->openApplication(QUrl::fromLocalFile(bundle), true);
  ASSERT_TRUE(result.succeeded());
  EXPECT_EQ(result.application->processIdentifier, 4242);
  EXPECT_EQ(started, QStringList{bundle + "/Contents/MacOS/good-tool"});

  const QString unnamed = writeBundle("Plain", std::nullopt);
  writeExecutable(unnamed + "/Contents/MacOS/Plain");
  EXPECT_FALSE(workspace->openApplication(QUrl::fromLocalFile(unnamed), true).succeeded());
  EXPECT_TRUE(workspace->openWithFallbackLauncher(runner, unnamed));
  ASSERT_EQ(runner.calls().size(), 1);
  EXPECT_EQ(runner.calls().first().program, unnamed + "/Contents/MacOS/Plain");
  EXPECT_TRUE(refusals().isEmpty());
}

// The workspace in force is the backend's: on the test backend its processes are the simulated
// ones, so nothing real starts and the test says which processes run.
TEST_F(WorkspaceTest, OnTheTestBackendTheSimulatedProcessesAnswer) {
  kit::TestBackend backend;
  kit::SimulatedProcesses& processes = backend.simulatedProcesses();
  processes.add({QStringLiteral("Notes"), QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app")), 610, false});
  processes.add({QStringLiteral("zombie"), std::nullopt, 611, true});
  kit::Workspace& inForce = kit::workspace();
  EXPECT_EQ(&inForce, &backend.workspace());
  EXPECT_TRUE(inForce.isProcessRunning(610));
  EXPECT_FALSE(inForce.isProcessRunning(611));
  EXPECT_FALSE(inForce.isProcessRunning(612));

  const QString bundle = writeBundle("Good", "good-tool");
  writeExecutable(bundle + "/Contents/MacOS/good-tool");
  const kit::WorkspaceOpenResult opened = inForce.openApplication(QUrl::fromLocalFile(bundle), true);
  ASSERT_TRUE(opened.succeeded());
  const qint64 pid = opened.application->processIdentifier;
  ASSERT_EQ(processes.started().size(), 1);
  EXPECT_EQ(processes.started().first().program, bundle + "/Contents/MacOS/good-tool");
  EXPECT_EQ(processes.started().first().processIdentifier, pid);
  EXPECT_TRUE(inForce.isProcessRunning(pid));

  processes.terminate(610);
  processes.terminate(pid);
  EXPECT_FALSE(inForce.isProcessRunning(610));
  EXPECT_FALSE(inForce.isProcessRunning(pid));
  QList<qint64> listed;
  for (const kit::WorkspaceApplication& app : inForce.runningApplications()) {
    if (!app.isTerminated) listed << app.processIdentifier;
  }
  EXPECT_TRUE(listed.isEmpty());

  // A workspace a test installs still comes first, and removing it goes back to the backend's.
  kit::Workspace installed(kit::Workspace::ProcessProbe{});
  kit::installWorkspace(&installed);
  EXPECT_EQ(&kit::workspace(), &installed);
  kit::installWorkspace(nullptr);
  EXPECT_EQ(&kit::workspace(), &backend.workspace());
}

// On the qt backend the workspace asks the machine: this process runs, one that has ended does not.
TEST(QtWorkspaceTest, AProcessRunsUntilItHasEnded) {
  QtBackendScope qt;
  EXPECT_TRUE(kit::workspace().isProcessRunning(QCoreApplication::applicationPid()));
  QProcess finished;
  finished.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(finished.waitForStarted(5000));
  const qint64 pid = finished.processId();
  ASSERT_TRUE(finished.waitForFinished(5000));
  EXPECT_FALSE(kit::workspace().isProcessRunning(pid));
  EXPECT_FALSE(kit::workspace().isProcessRunning(0));
}

}  // namespace
