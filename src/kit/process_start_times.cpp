#include "kit/process_start_times.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <chrono>
#include <mutex>

namespace kit {

namespace {

// Seconds since the epoch at which the machine booted.
std::optional<qint64> bootTime() {
  QFile stat(QStringLiteral("/proc/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : stat.readAll().split('\n')) {
    if (line.startsWith("btime ")) return line.mid(6).trimmed().toLongLong();
  }
  return std::nullopt;
}

// The start of a process in clock ticks after boot: field 22 of its stat line, counted after
// the command name's closing parenthesis (the name may hold blanks).
std::optional<qint64> startTicks(const QString& pid) {
  QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // After the name: state is field 3, so start time (22) is index 19.
  if (fields.size() <= 19) return std::nullopt;
  bool ok = false;
  const qint64 ticks = fields[19].toLongLong(&ok);
  return ok ? std::optional(ticks) : std::nullopt;
}

}  // namespace

namespace {

struct RunningProgram {
  QString executable;
  QDateTime started;
};

QList<RunningProgram> readProcessTable() {
  QList<RunningProgram> table;
  const auto boot = bootTime();
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (!boot || ticksPerSecond <= 0) return table;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (pid.isEmpty() || !pid.front().isDigit()) continue;
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    if (exe.isEmpty()) continue;
    const auto ticks = startTicks(pid);
    if (!ticks) continue;
    table.append({exe, QDateTime::fromMSecsSinceEpoch((*boot * 1000) + (*ticks * 1000) / ticksPerSecond, Qt::UTC)});
  }
  return table;
}

// One reading of the process table serves the questions of a second: a refresh asks once per
// application.
QList<RunningProgram> processTable() {
  static std::mutex mutex;
  static QList<RunningProgram> table;
  static std::chrono::steady_clock::time_point readAt;
  std::lock_guard guard(mutex);
  const auto now = std::chrono::steady_clock::now();
  if (table.isEmpty() || now - readAt > std::chrono::seconds(1)) {
    table = readProcessTable();
    readAt = now;
  }
  return table;
}

}  // namespace

std::optional<QDateTime> latestProcessStartInside(const QString& folder) {
  const QString prefix = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
  std::optional<QDateTime> latest;
  for (const RunningProgram& program : processTable()) {
    if (program.executable.startsWith(prefix) && (!latest || program.started > *latest)) latest = program.started;
  }
  return latest;
}

}  // namespace kit
