// The channel between instances of the program: a second start asks the running one to show its
// window as a signal on the session bus, which any client of the bus can watch; without a bus it
// still reaches the running one, over the runtime folder. The companion Dock tile speaks to it on
// the same bus.

#include "e2e/harness/launcher_flow.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace e2e {
namespace {

const QString kNoBus = QStringLiteral("unix:path=/nonexistent/tilefold-no-bus");

class InstanceChannelFlows : public LauncherFlow {
 protected:
  // The running program's environment, as a second start from the same desktop gets it.
  QStringList programEnvironment() {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(session->pid()));
    if (!environ.open(QIODevice::ReadOnly)) return {};
    QStringList environment;
    for (const QByteArray& entry : environ.readAll().split('\0')) {
      if (!entry.isEmpty()) environment << QString::fromLocal8Bit(entry);
    }
    return environment;
  }

  static QString valueIn(const QStringList& environment, const QString& name) {
    for (const QString& entry : environment) {
      if (entry.startsWith(name + QLatin1Char('='))) return entry.section(QLatin1Char('='), 1);
    }
    return {};
  }

  // Starts the program a second time with `environment` and waits for it to end; what it printed.
  QString startSecondInstance(const QStringList& environment) {
    const QString log = session->root() + QStringLiteral("/second-start.log");
    QFile::remove(log);
    QProcess second;
    second.setEnvironment(environment);
    second.setStandardOutputFile(log);
    second.setStandardErrorFile(log, QIODevice::Append);
    second.start(QStringLiteral(TILEFOLD_E2E_PROGRAM), {});
    const bool ended = second.waitForFinished(30000);
    EXPECT_TRUE(ended) << "the second start did not end";
    if (!ended) second.kill();
    QFile out(log);
    return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
  }

  void hide() {
    ASSERT_NO_FATAL_FAILURE(hideWithEscape());
  }
};

TEST_F(InstanceChannelFlows, ASecondStartReachesTheFirstAsASignalOnTheSessionBus) {
  startLauncher();
  const QStringList environment = programEnvironment();
  const QString bus = valueIn(environment, QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  ASSERT_FALSE(bus.isEmpty()) << why();
  EXPECT_FALSE(session->output().contains(QStringLiteral("No session bus"))) << why();

  // A person watching the bus.
  const QString monitorProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
  ASSERT_FALSE(monitorProgram.isEmpty()) << "no dbus-monitor";
  QProcess monitor;
  monitor.setProcessChannelMode(QProcess::MergedChannels);
  monitor.start(monitorProgram, {QStringLiteral("--address"), bus,
                                 QStringLiteral("type='signal',interface='com.marvek.Tilefold.DistributedNotifications'")});
  ASSERT_TRUE(monitor.waitForStarted(10000));
  QString watched;
  // The monitor says it is watching before it shows anything else.
  ASSERT_TRUE(waitUntil([&] {
    monitor.waitForReadyRead(50);
    watched += QString::fromUtf8(monitor.readAll());
    return watched.contains(QStringLiteral("NameAcquired")) || watched.contains(QStringLiteral("NameLost"));
  })) << watched.toStdString();

  ASSERT_NO_FATAL_FAILURE(hide());
  const QString said = startSecondInstance(environment);
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << said.toStdString() << why();
  EXPECT_TRUE(session->responsive()) << why();

  ASSERT_TRUE(waitUntil([&] {
    monitor.waitForReadyRead(50);
    watched += QString::fromUtf8(monitor.readAll());
    return watched.contains(QStringLiteral("string \"com.marvek.ostrel.app.reopen\""));
  })) << watched.toStdString();
  EXPECT_TRUE(watched.contains(QStringLiteral("member=Posted"))) << watched.toStdString();
  monitor.kill();
  monitor.waitForFinished(5000);

  // And the next one hides it again, as a Dock icon click does.
  startSecondInstance(environment);
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launcher did not hide\n" << why();
}

// A second start hands over and ends at once, before its own start has settled; it ends with
// status 0 every time, and the first one shows and hides along.
TEST_F(InstanceChannelFlows, SecondStartsInQuickSuccessionEachEndWithStatusZero) {
  startLauncher();
  const QStringList environment = programEnvironment();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    QProcess second;
    second.setEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TILEFOLD_E2E_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not end";
    const QString said = QString::fromUtf8(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
    const bool shownAfter = i % 2 == 1;  // it was shown at first: the first toggle hides it
    EXPECT_TRUE(waitUntil([&] { return launcherShown() == shownAfter; })) << why();
  }
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(InstanceChannelFlows, TheCompanionTileTogglesTheWindowOverTheBus) {
  startLauncher();
  const QStringList environment = programEnvironment();
  const auto clickTile = [&] {
    QProcess tile;
    tile.setEnvironment(environment);
    tile.setProcessChannelMode(QProcess::MergedChannels);
    tile.start(QStringLiteral(TILEFOLD_E2E_DOCK_TILE), {});
    const bool ended = tile.waitForFinished(30000);
    EXPECT_TRUE(ended && tile.exitCode() == 0) << "the companion tile did not end well: "
                                               << QString::fromUtf8(tile.readAll()).toStdString();
  };
  clickTile();
  ASSERT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the tile did not hide the launcher\n" << why();
  clickTile();
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the tile did not show the launcher\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(InstanceChannelFlows, WithoutASessionBusASecondStartStillShowsTheFirst) {
  LauncherSession::Options options;
  options.environment = {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + kNoBus};
  startLauncher(options);
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("No session bus"))) << why();
  EXPECT_EQ(session->output().count(QStringLiteral("No session bus")), 1) << why();
  const QStringList environment = programEnvironment();
  ASSERT_EQ(valueIn(environment, QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), kNoBus);

  ASSERT_NO_FATAL_FAILURE(hide());
  QString said = startSecondInstance(environment);
  EXPECT_TRUE(said.contains(QStringLiteral("over its socket"))) << said.toStdString();
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << said.toStdString() << why();
  EXPECT_TRUE(session->responsive()) << why();

  // A second start with no bus address at all finds it the same way. Without an address the bus
  // library autolaunches a bus: it forks and allocates in the child before it runs the launcher,
  // which the address sanitizer's allocator does not survive in a threaded process (the child
  // waits for good on a lock a thread of the parent held), so that build leaves this part out.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the bus library's autolaunch forks and allocates in the child";
#endif
  ASSERT_NO_FATAL_FAILURE(hide());
  QStringList unset;
  for (const QString& entry : environment) {
    if (!entry.startsWith(QStringLiteral("DBUS_SESSION_BUS_ADDRESS="))) unset << entry;
  }
  said = startSecondInstance(unset);
  EXPECT_TRUE(said.contains(QStringLiteral("over its socket"))) << said.toStdString();
  EXPECT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << said.toStdString() << why();
}

}  // namespace
}  // namespace e2e
