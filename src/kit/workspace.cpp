#include "kit/workspace.h"

#include "kit/command_runner.h"
#include "kit/property_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>

namespace kit {
namespace {

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isFile() && info.isExecutable();
}

// The process state letter of /proc/<pid>/stat; 0 when it cannot be read.
char processState(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  // The name in parentheses may hold blanks; the state follows the last ')'.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size()) return 0;
  return line.at(close + 2);
}

// The bundle a process runs from: the folder ending in ".app" above Contents/MacOS.
std::optional<QUrl> bundleOfExecutable(const QString& executable) {
  const qsizetype at = executable.indexOf(QLatin1String(".app/Contents/MacOS/"));
  if (at < 0) return std::nullopt;
  return QUrl::fromLocalFile(executable.left(at + 4));
}

std::vector<WorkspaceApplication> readProc() {
  std::vector<WorkspaceApplication> out;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) continue;
    WorkspaceApplication app;
    app.processIdentifier = pid;
    app.localizedName = QString::fromUtf8(comm.readAll()).trimmed();
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty()) {
      app.bundleURL = bundleOfExecutable(exe);
      if (app.bundleURL) app.localizedName = QFileInfo(app.bundleURL->toLocalFile()).completeBaseName();
    }
    app.isTerminated = processState(pid) == 'Z';
    out.push_back(app);
  }
  return out;
}

std::atomic<Workspace*> gInstalled{nullptr};

}  // namespace

Workspace::ProcessProbe Workspace::systemProbe() {
  ProcessProbe probe;
  probe.isAlive = [](qint64 pid) {
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
  };
  probe.systemProcesses = readProc;
  probe.startProcess = [](const QString& program, const QStringList& arguments,
                          const QString& workingDirectory) -> std::optional<qint64> {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return std::nullopt;
    return pid;
  };
  return probe;
}

Workspace::Workspace(ProcessProbe probe) : probe_(std::move(probe)) {}

std::optional<QString> Workspace::bundleExecutable(const QString& bundlePath, QString* error) {
  const auto set = [error](const QString& text) {
    if (error) *error = text;
  };
  const auto info = readPropertyListFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
  const QString name = info ? info->toMap().value(QStringLiteral("CFBundleExecutable")).toString() : QString();
  if (name.isEmpty()) {
    set(QStringLiteral("The application \u201c%1\u201d has no executable named in its Info.plist.")
            .arg(QFileInfo(bundlePath).completeBaseName()));
    return std::nullopt;
  }
  const QString executable = bundlePath + QStringLiteral("/Contents/MacOS/") + name;
  if (!isExecutableFile(executable)) {
    set(QStringLiteral("The executable \u201c%1\u201d is missing or cannot be run.").arg(executable));
    return std::nullopt;
  }
  return executable;
}

std::optional<QString> Workspace::fallbackExecutable(const QString& bundlePath) {
  if (auto named = bundleExecutable(bundlePath)) return named;
  const QString macOS = bundlePath + QStringLiteral("/Contents/MacOS/");
  const QString byName = macOS + QFileInfo(bundlePath).completeBaseName();
  if (isExecutableFile(byName)) return byName;
  QStringList executables;
  for (const QFileInfo& info : QDir(macOS).entryInfoList(QDir::Files | QDir::Executable)) {
    executables << info.absoluteFilePath();
  }
  if (executables.size() == 1) return executables.first();
  return std::nullopt;
}

WorkspaceOpenResult Workspace::openApplication(const QUrl& bundleURL, bool activates) {
  Q_UNUSED(activates);
  WorkspaceOpenResult result;
  QString bundlePath = bundleURL.toLocalFile();
  const QFileInfo link(bundlePath);
  if (link.isSymLink()) bundlePath = link.canonicalFilePath();
  if (bundlePath.isEmpty() || !QFileInfo::exists(bundlePath)) {
    result.errorDescription =
        QStringLiteral("The application \u201c%1\u201d could not be found.").arg(bundleURL.toLocalFile());
    return result;
  }
  QString error;
  const auto executable = bundleExecutable(bundlePath, &error);
  if (!executable) {
    result.errorDescription = error;
    return result;
  }
  const auto pid = probe_.startProcess ? probe_.startProcess(*executable, {}, bundlePath + QStringLiteral("/Contents/MacOS"))
                                       : std::nullopt;
  if (!pid) {
    result.errorDescription = QStringLiteral("The executable \u201c%1\u201d could not be started.").arg(*executable);
    return result;
  }
  WorkspaceApplication app;
  app.localizedName = QFileInfo(bundlePath).completeBaseName();
  app.bundleURL = QUrl::fromLocalFile(bundlePath);
  app.processIdentifier = *pid;
  remember(app);
  result.application = app;
  return result;
}

bool Workspace::openWithFallbackLauncher(CommandRunner& runner, const QString& bundlePath, QString* error) {
  const auto executable = fallbackExecutable(bundlePath);
  if (!executable) {
    if (error) *error = QStringLiteral("no executable found in %1").arg(bundlePath);
    return false;
  }
  qint64 pid = 0;
  if (!runner.startDetached(*executable, {}, bundlePath + QStringLiteral("/Contents/MacOS"), &pid)) {
    if (error) *error = QStringLiteral("%1 could not be started").arg(*executable);
    return false;
  }
  WorkspaceApplication app;
  app.localizedName = QFileInfo(bundlePath).completeBaseName();
  app.bundleURL = QUrl::fromLocalFile(bundlePath);
  app.processIdentifier = pid;
  remember(app);
  return true;
}

void Workspace::remember(const WorkspaceApplication& app) {
  std::lock_guard lock(mutex_);
  started_.push_back(app);
}

std::vector<WorkspaceApplication> Workspace::runningApplications() const {
  std::vector<WorkspaceApplication> out;
  {
    std::lock_guard lock(mutex_);
    std::vector<WorkspaceApplication> alive;
    for (const WorkspaceApplication& app : started_) {
      WorkspaceApplication copy = app;
      copy.isTerminated = !(probe_.isAlive && probe_.isAlive(app.processIdentifier));
      if (!copy.isTerminated) alive.push_back(app);
      out.push_back(copy);
    }
    // Forget what has ended, so the list does not grow with every launch of a long run.
    started_ = alive;
  }
  if (probe_.systemProcesses) {
    for (const WorkspaceApplication& app : probe_.systemProcesses()) out.push_back(app);
  }
  return out;
}

Workspace& workspace() {
  if (Workspace* w = gInstalled.load()) return *w;
  static Workspace* fallback = new Workspace;
  return *fallback;
}

Workspace* installWorkspace(Workspace* w) { return gInstalled.exchange(w); }

}  // namespace kit
