/*
 * Starts a dbus-daemon child process and blocks in the constructor until one line of its standard
 * output gives the address. A failed step leaves the address empty and puts a reason in the error
 * text. The destructor stops the process before the members, and with them the folder holding its
 * socket, go.
 */
#include "support/private_bus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

// The folder goes into XML text, so an ampersand in its path must be escaped or the file would not
// parse.
QByteArray configuration(const QString& folder) {
  return QStringLiteral(
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:dir=%1</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n")
      .arg(folder.toHtmlEscaped())
      .toUtf8();
}

}  // namespace

PrivateBus::PrivateBus() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (program.isEmpty() || !dir_.isValid()) {
    error_ = QStringLiteral("no dbus-daemon, or no temporary folder");
    return;
  }
  const QString config = dir_.path() + QStringLiteral("/bus.conf");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly) || file.write(configuration(dir_.path())) < 0) {
    error_ = QStringLiteral("cannot write %1").arg(config);
    return;
  }
  // Flushes the buffered text, which the daemon must find complete when it starts.
  file.close();
  daemon_.setProgram(program);
  // With --nofork the serving process stays this QProcess's child, so state() and terminate() act
  // on it.
  daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address")});
  // Kept apart so that a warning cannot be read as the address.
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.start();
  // The daemon prints its address once it listens.
  const QDeadlineTimer deadline(10'000);
  while (daemon_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    if (daemon_.canReadLine()) {
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
      return;
    }
    // Short waits let the loop notice an exit or the deadline.
    daemon_.waitForReadyRead(100);
  }
  error_ = QStringLiteral("dbus-daemon printed no address: %1").arg(QString::fromUtf8(daemon_.readAllStandardError()));
}

PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(5000)) {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
}
