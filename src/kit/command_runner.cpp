/*
 * Runs child processes through QProcess, either to their end with their output collected or
 * detached, and has a recording runner that starts nothing. The blocking run feeds and closes the
 * child's input, then waits in short slices until it ends or the time limit passes, and reads the
 * exit status last.
 */
#include "kit/command_runner.h"

#include <QElapsedTimer>
#include <QProcess>

namespace kit {

CommandResult ProcessCommandRunner::run(const QString& program, const QStringList& arguments,
                                        const CommandOptions& options) {
  CommandResult result;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(-1)) {
    result.errorString = process.errorString();
    return result;
  }
  result.started = true;
  if (!options.standardInput.isEmpty()) process.write(options.standardInput);
  // Without an end of input, a child that reads until the end would never finish.
  process.closeWriteChannel();

  // waitForFinished keeps reading both pipes while it waits, so the child never blocks on a
  // full pipe; the output is collected as it arrives.
  const int limitMs = options.timeoutSeconds < 0 ? -1 : static_cast<int>(options.timeoutSeconds * 1000.0);
  QElapsedTimer timer;
  timer.start();
  bool finished = false;
  while (!finished) {
    int slice = 100;
    // A limit of 0.25 s gives slices of about 100, 100 and 50 ms; a limit of 0 breaks before the
    // first wait and counts as timed out.
    if (limitMs >= 0) {
      const qint64 left = limitMs - timer.elapsed();
      if (left <= 0) break;
      slice = static_cast<int>(std::min<qint64>(slice, left));
    }
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked too.
    finished = process.waitForFinished(slice) || process.state() == QProcess::NotRunning;
    result.standardOutput += process.readAllStandardOutput();
    result.standardError += process.readAllStandardError();
  }
  if (!finished) {
    result.timedOut = true;
    // A child can ignore terminate, so it is killed after a second; a timed-out run may thus last
    // about two seconds beyond its limit.
    process.terminate();
    if (!process.waitForFinished(1000)) {
      process.kill();
      process.waitForFinished(1000);
    }
  }
  result.standardOutput += process.readAllStandardOutput();
  result.standardError += process.readAllStandardError();
  // A child stopped by the time limit can also report CrashExit, so timed-out runs are left out.
  result.crashed = process.exitStatus() == QProcess::CrashExit && !result.timedOut;
  result.exitCode = process.exitCode();
  if (result.crashed) result.errorString = process.errorString();
  return result;
}

bool ProcessCommandRunner::startDetached(const QString& program, const QStringList& arguments,
                                         const QString& workingDirectory, qint64* pid) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached(pid);
}

CommandResult RecordingCommandRunner::run(const QString& program, const QStringList& arguments,
                                          const CommandOptions&) {
  calls_.append(Call{program, arguments, false});
  if (handler_) return handler_(program, arguments);
  CommandResult result;
  result.started = true;
  result.exitCode = 0;
  return result;
}

bool RecordingCommandRunner::startDetached(const QString& program, const QStringList& arguments, const QString&,
                                           qint64* pid) {
  calls_.append(Call{program, arguments, true});
  bool ok = true;
  // Of the handler's result only `started` counts here; when it is false, the pid becomes 0.
  if (handler_) ok = handler_(program, arguments).started;
  if (pid) *pid = ok ? 4242 : 0;
  return ok;
}

}  // namespace kit
