#include "app/app_relaunch.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/command_runner.h"
#include "kit/main_bundle.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

std::optional<double> graceUntil;

void logLine(const std::function<void(const QString&)>& log, const QString& line) {
  if (log) log(line);
  else std::fprintf(stderr, "%s\n", qPrintable(line));
}

}  // namespace

AppRelaunch::Steps AppRelaunch::machineSteps(std::function<void(const QString&)> log) {
  Steps h;
  h.log = log;
  h.startDetached = [](const QString& program, const QStringList& arguments, QString* error) {
    const bool started = kit::backend().commandRunner().startDetached(program, arguments);
    if (!started && error) *error = QStringLiteral("could not start %1").arg(program);
    return started;
  };
  // The program's own executable needs no workspace: starting it is the whole of opening it.
  h.openNewInstanceDirectly = [log](const QString& programPath) {
    if (!kit::backend().commandRunner().startDetached(programPath, {})) {
      logLine(log, QStringLiteral("AppRelaunch - direct open failed: could not start ") + programPath);
    }
  };
  h.runShutdownSteps = [] {
    kit::Application& app = kit::application();
    if (app.delegate()) app.delegate()->applicationWillTerminate();
    kit::notificationCenter().post(kit::AppNotification::willTerminate);
    kit::standardUserDefaults().synchronize();
  };
  // Everything that must outlast the process was written by the shutdown steps; the objects
  // still on the stack are not unwound.
  h.exitProcess = [](int status) { kit::application().exitProcess(status); };
  return h;
}

AppRelaunch::AppRelaunch(Steps steps) : steps_(std::move(steps)) {}

void AppRelaunch::log(const QString& line) const { logLine(steps_.log, line); }

QString AppRelaunch::originalProgramPath() {
  const QString path = kit::hasBackend() ? kit::backend().mainBundle().executablePath : QString();
  const QFileInfo info(path);
  return info.isSymLink() ? info.canonicalFilePath() : path;
}

QString AppRelaunch::restartScript() {
  // $1: the old process, $2: the program. Both are only ever used quoted.
  return QStringLiteral(
      "log() { /usr/bin/logger -t TilefoldRelaunch \"TilefoldRelaunch: $1\" 2>/dev/null; }\n"
      "i=0\n"
      "while kill -0 \"$1\" 2>/dev/null; do\n"
      "  i=$((i + 1))\n"
      "  if [ \"$i\" -ge 200 ]; then\n"
      "    log \"pid $1 still alive after 10 s, killing it\"\n"
      "    kill -9 \"$1\" 2>/dev/null\n"
      "    /bin/sleep 0.5\n"
      "    break\n"
      "  fi\n"
      "  /bin/sleep 0.05\n"
      "done\n"
      "/bin/sleep 0.25\n"
      "for attempt in 1 2 3; do\n"
      "  \"$2\" </dev/null >/dev/null 2>&1 &\n"
      "  child=$!\n"
      "  /bin/sleep 0.2\n"
      "  if kill -0 \"$child\" 2>/dev/null || wait \"$child\"; then\n"
      "    log \"launched $2 (attempt $attempt)\"\n"
      "    exit 0\n"
      "  fi\n"
      "  log \"open failed for $2 (attempt $attempt)\"\n"
      "  /bin/sleep 0.5\n"
      "done\n"
      "exit 1\n");
}

QStringList AppRelaunch::restartScriptArguments(qint64 processId, const QString& programPath) {
  return {QStringLiteral("-c"), restartScript(), QStringLiteral("TilefoldRelaunch"), QString::number(processId),
          programPath};
}

void AppRelaunch::relaunch() {
  const Steps& h = steps_;
  const qint64 pid = kit::application().currentApplication().processIdentifier;
  const QString program = originalProgramPath();
  if (h.shutdownLaunchpadDock) h.shutdownLaunchpadDock();

  kit::UserDefaults& defaults = kit::standardUserDefaults();
  defaults.set(initiatedAtKey, static_cast<double>(kit::clock().now().toMSecsSinceEpoch()) / 1000.0);
  defaults.synchronize();

  QString error;
  const bool started = h.startDetached && h.startDetached(QStringLiteral("/bin/sh"), restartScriptArguments(pid, program), &error);
  if (!started) {
    log(QStringLiteral("AppRelaunch - helper failed to start (%1); opening a new instance directly").arg(error));
    // Nothing waits for this process to end: the new instance starts beside it, so it must find
    // what this one keeps already saved and the instance lock free (holding it, this process
    // would only be asked to reopen, and then exit).
    if (h.runShutdownSteps) h.runShutdownSteps();
    if (h.releaseInstanceLock) h.releaseInstanceLock();
    if (h.openNewInstanceDirectly) h.openNewInstanceDirectly(program);
    if (h.exitProcess) h.exitProcess(0);
    return;
  }
  // The restart leaves through the same door as a quit: what the program changed is restored
  // and what it keeps is saved before the process ends.
  if (h.runShutdownSteps) h.runShutdownSteps();
  if (h.exitProcess) h.exitProcess(0);
}

void AppRelaunch::applyRelaunchGrace(kit::UserDefaults& defaults) {
  const double initiatedAt = defaults.doubleValue(initiatedAtKey);
  if (!(initiatedAt > 0)) return;
  defaults.remove(initiatedAtKey);
  const double now = static_cast<double>(kit::clock().now().toMSecsSinceEpoch()) / 1000.0;
  if (now - initiatedAt >= graceWindow) return;
  graceUntil = kit::clock().mediaTime() + graceLength;
}

void AppRelaunch::applyRelaunchGrace() { applyRelaunchGrace(kit::standardUserDefaults()); }

std::optional<double> AppRelaunch::activationGraceUntil() { return graceUntil; }

void AppRelaunch::resetForTesting() { graceUntil.reset(); }
