// A D-Bus activatable desktop entry starts the way the desktop starts it: the application's name
// on the session bus is asked to Activate (org.freedesktop.Application), and no process of the
// launcher's own starts. A bus of the test's own stands in for the session's.

#include "kit/desktop_entries.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The application's side: records each call that reaches its object.
class ApplicationObject : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls << message.interface() + QLatin1Char('.') + message.member() + QLatin1Char(' ') + message.path();
    connection.send(message.createReply());
    return true;
  }
  QStringList calls;
};

TEST(DesktopEntryBusActivation, AnActivatableEntryIsAskedToActivateOnTheSessionBus) {
  QProcess daemon;
  daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address")});
  if (!daemon.waitForStarted(5000)) GTEST_SKIP() << "no dbus-daemon here";
  ASSERT_TRUE(daemon.waitForReadyRead(5000));
  const QByteArray address = daemon.readLine().trimmed();
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address);

  ApplicationObject application;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("zebra"));
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.example.Zebra-Notes")));
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/example/Zebra_Notes"), &application));

    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("org.example.Zebra-Notes.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Its Exec is for desktops without the bus; here it must not run.
    file.write("[Desktop Entry]\nType=Application\nName=Zebra Notes\nDBusActivatable=true\nExec=false\n");
    file.close();

    QString error;
    EXPECT_EQ(kit::launchDesktopEntry(entry, &error), std::optional<qint64>(0)) << error.toStdString();
    const QDeadlineTimer deadline(10000);
    while (application.calls.isEmpty() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(5);
    }
    EXPECT_EQ(application.calls,
              QStringList{QStringLiteral("org.freedesktop.Application.Activate /org/example/Zebra_Notes")});
    connection.unregisterObject(QStringLiteral("/org/example/Zebra_Notes"));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("zebra"));
  daemon.terminate();
  daemon.waitForFinished(5000);
}

}  // namespace
