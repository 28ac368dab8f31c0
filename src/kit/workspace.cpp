/*
 * Opens application bundles and desktop entries, and reports which applications run. An open goes
 * from path checks to finding what to start, then to a start function, and a launch with a process
 * id ends in remember(), which feeds the list that runningApplications() prunes and joins with the
 * system's processes. Machine access for this goes through the ProcessProbe given at construction,
 * whose functions may be empty and are tested before a call; the fallback launcher starts through
 * a CommandRunner instead. mutex_ guards the list of started applications.
 */
#include "kit/workspace.h"

#include "kit/backend.h"
#include "kit/command_runner.h"
#include "kit/desktop_entries.h"
#include "kit/property_list.h"
#include "kit/session_log_sink.h"
#include "kit/workspace_notifications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>

namespace kit {
namespace {

// Folders usually carry the execute bit as well, so isFile() has to rule them out. QFileInfo
// follows links here, which makes a dangling link fail on exists().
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
  // For "7 (a b) S 1" the last ')' is at index 6 and the state 'S' at index 8, past one blank. A
  // line that ends before that index yields 0, like an unreadable file.
  if (close < 0 || close + 2 >= line.size()) return 0;
  return line.at(close + 2);
}

// The bundle a process runs from: the folder ending in ".app" above Contents/MacOS.
std::optional<QUrl> bundleOfExecutable(const QString& executable) {
  // "/opt/Foo.app/Contents/MacOS/foo" matches at index 8, and left(12) gives "/opt/Foo.app". The
  // first match wins, so a program in a bundle nested inside another is attributed to the outer
  // one.
  const qsizetype at = executable.indexOf(QLatin1String(".app/Contents/MacOS/"));
  if (at < 0) return std::nullopt;
  return QUrl::fromLocalFile(executable.left(at + 4));
}

// Takes one snapshot of /proc while processes come and go. An entry that cannot be read is passed
// over instead of failing the whole list.
std::vector<WorkspaceApplication> readProc() {
  std::vector<WorkspaceApplication> out;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    // Only the numeric folders are processes; names such as "sys" fail the conversion.
    if (!ok) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) continue;
    WorkspaceApplication app;
    app.processIdentifier = pid;
    app.localizedName = QString::fromUtf8(comm.readAll()).trimmed();
    // The link can be unreadable, for instance for another user's process. Such an entry keeps its
    // comm name and has neither an executable nor a bundle URL.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty()) {
      app.executable = exe;
      app.bundleURL = bundleOfExecutable(exe);
      // The kernel cuts comm to 15 characters, so the bundle's folder name is preferred when there
      // is one.
      if (app.bundleURL) app.localizedName = QFileInfo(app.bundleURL->toLocalFile()).completeBaseName();
    }
    app.isTerminated = processState(pid) == 'Z';
    out.push_back(app);
  }
  return out;
}

// Not owned: whoever installs a workspace keeps it alive until another value is exchanged in.
// Atomic because workspace() may read it while another thread installs.
std::atomic<Workspace*> gInstalled{nullptr};

}  // namespace

Workspace::ProcessProbe Workspace::systemProbe() {
  ProcessProbe probe;
  probe.isAlive = [](qint64 pid) {
    const char state = processState(pid);
    // A zombie still has its /proc entry, so the existence of the entry alone would count it as
    // running. State 0, an unreadable entry, counts as ended too.
    return state != 0 && state != 'Z' && state != 'X';
  };
  probe.systemProcesses = readProc;
  probe.startProcess = [](const QString& program, const QStringList& arguments,
                          const QString& workingDirectory) -> std::optional<qint64> {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // A detached program outlives this call and must not compete for input on the terminal this
    // process was started from.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return std::nullopt;
    return pid;
  };
  probe.startDesktopEntry = launchDesktopEntry;
  return probe;
}

Workspace::Workspace(ProcessProbe probe) : probe_(std::move(probe)) {}

namespace {

// The name as a log line can carry it: control characters written as escapes, so that a name
// cannot break the line or forge another.
QString printable(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

// Only the bundle path is escaped here. `why` goes into the log line as it is, so callers pass any
// name within it through printable() first.
void reportRefusal(const QString& bundlePath, const QString& why) {
  reportToSessionLog(QStringLiteral("WORKSPACE: Refused to start %1: %2").arg(printable(bundlePath), why));
}

// Why the information dictionary's executable name is no plain file name of Contents/MacOS;
// empty when it is one.
QString unsafeNameReason(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("CFBundleExecutable is empty");
  if (name == QLatin1String(".") || name == QLatin1String("..")) {
    return QStringLiteral("CFBundleExecutable \u201c%1\u201d names a folder, not a file in Contents/MacOS").arg(name);
  }
  // Banning every slash covers absolute paths and forms such as "../x" alike, so what remains is a
  // single path component.
  if (name.contains(QLatin1Char('/'))) {
    return QStringLiteral("CFBundleExecutable \u201c%1\u201d is a path, not a file name in Contents/MacOS")
        .arg(printable(name));
  }
  for (const QChar c : name) {
    if (c.isNull() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      return QStringLiteral("CFBundleExecutable \u201c%1\u201d holds control characters").arg(printable(name));
    }
  }
  return {};
}

// Whether `candidate`, with every link on its way resolved, is a file directly inside the
// bundle's own Contents/MacOS folder. `where` receives the resolved path when it is not.
bool staysInMacOS(const QString& bundlePath, const QString& candidate, QString* where) {
  // Both sides are resolved, so a bundle reached through a link still compares equal to its own
  // files. canonicalFilePath() is empty for a path that does not exist, which ends in false below.
  const QString bundle = QFileInfo(bundlePath).canonicalFilePath();
  const QString resolved = QFileInfo(candidate).canonicalFilePath();
  if (where) *where = resolved;
  if (bundle.isEmpty() || resolved.isEmpty()) return false;
  const QString macOS = bundle + QStringLiteral("/Contents/MacOS/");
  // The trailing slash of the prefix keeps a sibling such as "MacOS2" from matching. For
  // /opt/Foo.app, a rest of "foo" passes, while "lib/foo" lies in a subfolder and fails.
  return resolved.startsWith(macOS) && !resolved.mid(macOS.size()).contains(QLatin1Char('/'));
}

}  // namespace

// Yields either an executable or an error. `refused` separates a name that breaks the rules from
// one that is absent or not runnable, because fallbackExecutable() tries its other choices only in
// the latter case.
Workspace::ExecutableLookup Workspace::lookUpBundleExecutable(const QString& bundlePath) {
  ExecutableLookup lookup;
  const auto info = readPropertyListFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
  const QVariantMap map = info ? info->toMap() : QVariantMap();
  const QVariant value = map.value(QStringLiteral("CFBundleExecutable"));
  // An unreadable property list gives an empty map and so arrives here as well, as does a value of
  // another type than string.
  if (!value.isValid() || value.typeId() != QMetaType::QString) {
    lookup.error = QStringLiteral("The application \u201c%1\u201d has no executable named in its Info.plist.")
                       .arg(QFileInfo(bundlePath).completeBaseName());
    return lookup;
  }
  // The name is the bundle's own data: it may only pick a file of Contents/MacOS, never a path.
  const QString name = value.toString();
  const QString unsafe = unsafeNameReason(name);
  if (!unsafe.isEmpty()) {
    reportRefusal(bundlePath, unsafe);
    lookup.refused = true;
    lookup.error = QStringLiteral("The application \u201c%1\u201d names an executable outside its Contents/MacOS folder.")
                       .arg(QFileInfo(bundlePath).completeBaseName());
    return lookup;
  }
  const QString executable = bundlePath + QStringLiteral("/Contents/MacOS/") + name;
  // Tested before the links are resolved, so a dangling link is reported as missing and not as a
  // refusal.
  if (!isExecutableFile(executable)) {
    lookup.error = QStringLiteral("The executable \u201c%1\u201d is missing or cannot be run.").arg(executable);
    return lookup;
  }
  QString where;
  // A plain name can still be a link to somewhere else, which the checks on its text cannot see.
  if (!staysInMacOS(bundlePath, executable, &where)) {
    reportRefusal(bundlePath, QStringLiteral("Contents/MacOS/%1 leads to %2, outside Contents/MacOS")
                                  .arg(printable(name), printable(where)));
    lookup.refused = true;
    lookup.error = QStringLiteral("The application \u201c%1\u201d names an executable outside its Contents/MacOS folder.")
                       .arg(QFileInfo(bundlePath).completeBaseName());
    return lookup;
  }
  lookup.executable = executable;
  return lookup;
}

// `error` is written on failure only; on success the caller's string stays as it was.
std::optional<QString> Workspace::bundleExecutable(const QString& bundlePath, QString* error) {
  ExecutableLookup lookup = lookUpBundleExecutable(bundlePath);
  if (!lookup.executable && error) *error = lookup.error;
  return lookup.executable;
}

std::optional<QString> Workspace::fallbackExecutable(const QString& bundlePath) {
  const ExecutableLookup named = lookUpBundleExecutable(bundlePath);
  if (named.executable) return named.executable;
  // A bundle whose own name was refused gets no second guess: nothing of it starts.
  if (named.refused) return std::nullopt;
  const QString macOS = bundlePath + QStringLiteral("/Contents/MacOS/");
  const auto acceptable = [&bundlePath](const QString& candidate) {
    QString where;
    if (staysInMacOS(bundlePath, candidate, &where)) return true;
    reportRefusal(bundlePath, QStringLiteral("%1 leads to %2, outside Contents/MacOS")
                                  .arg(printable(candidate), printable(where)));
    return false;
  };
  const QString byName = macOS + QFileInfo(bundlePath).completeBaseName();
  // An executable with the bundle's name settles the matter: if it leads outside, the result is
  // nothing, and the folder is not searched for another. "My.Tool.app" looks for "My.Tool", since
  // only the last suffix is dropped.
  if (isExecutableFile(byName)) return acceptable(byName) ? std::optional(byName) : std::nullopt;
  QStringList executables;
  for (const QFileInfo& info : QDir(macOS).entryInfoList(QDir::Files | QDir::Executable)) {
    executables << info.absoluteFilePath();
  }
  // With two or more executables there is no telling which one is the program, so none is chosen.
  if (executables.size() == 1 && acceptable(executables.first())) return executables.first();
  return std::nullopt;
}

WorkspaceOpenResult Workspace::openApplication(const QUrl& bundleURL, bool activates) {
  Q_UNUSED(activates);
  WorkspaceOpenResult result;
  QString bundlePath = bundleURL.toLocalFile();
  const QFileInfo link(bundlePath);
  // The lookup, working folder and display name then all come from the real bundle. A dangling
  // link resolves to an empty path and is caught by the next test.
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
  // Recorded before the notification goes out, so an observer that asks for the running
  // applications finds this one. remember() has released the lock by then.
  remember(app);
  result.application = app;
  // Without a backend the launch still succeeds, but nothing is posted.
  if (hasBackend()) {
    // Observers hear of the launch on the main thread, wherever it was started.
    const auto post = [app] {
      notificationCenter().post(kWorkspaceDidLaunchApplicationNotification, {},
                                {{kWorkspaceApplicationKey, QVariantMap{{QStringLiteral("bundleURL"), *app.bundleURL},
                                                                        {QStringLiteral("processIdentifier"),
                                                                         app.processIdentifier}}}});
    };
    if (mainQueue().isMainThread()) {
      post();
    } else {
      // The lambda holds its own copy of `app`, as it may run after this call has returned.
      mainQueue().async(post);
    }
  }
  return result;
}

WorkspaceOpenResult Workspace::openDesktopEntry(const QUrl& entryURL, const QString& displayName, bool activates) {
  Q_UNUSED(activates);
  WorkspaceOpenResult result;
  const QString path = entryURL.toLocalFile();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    result.errorDescription = QStringLiteral("The application \u201c%1\u201d could not be found.").arg(path);
    return result;
  }
  QString error;
  // A pid of 0 is still a value in the optional and counts as success; only an empty optional is a
  // failure.
  const auto pid = probe_.startDesktopEntry ? probe_.startDesktopEntry(path, &error) : std::nullopt;
  if (!pid) {
    result.errorDescription = error.isEmpty() ? QStringLiteral("The application \u201c%1\u201d could not be started.")
                                                    .arg(displayName)
                                              : error;
    return result;
  }
  WorkspaceApplication app;
  app.localizedName = displayName;
  app.bundleURL = entryURL;
  app.processIdentifier = *pid;
  // Activated over D-Bus: no process of ours to watch, but the launch succeeded.
  if (*pid > 0) remember(app);
  result.application = app;
  return result;
}

// Finds the program with the wider rules of fallbackExecutable() and records it like the other
// launches, so it shows up in runningApplications().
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

bool Workspace::isProcessRunning(qint64 processIdentifier) const {
  // Pids of 0 or less are answered without the probe, which covers applications activated over
  // D-Bus. An empty isAlive reports everything as ended.
  return processIdentifier > 0 && probe_.isAlive && probe_.isAlive(processIdentifier);
}

void Workspace::remember(const WorkspaceApplication& app) {
  std::lock_guard lock(mutex_);
  started_.push_back(app);
}

// Changes started_ although it is const. An application that has ended is returned one last time
// with isTerminated set, then forgotten.
std::vector<WorkspaceApplication> Workspace::runningApplications() const {
  std::vector<WorkspaceApplication> out;
  {
    std::lock_guard lock(mutex_);
    std::vector<WorkspaceApplication> alive;
    for (const WorkspaceApplication& app : started_) {
      WorkspaceApplication copy = app;
      // isAlive runs with mutex_ held, so it must not call back into this workspace's list: the
      // mutex is not recursive.
      copy.isTerminated = !(probe_.isAlive && probe_.isAlive(app.processIdentifier));
      if (!copy.isTerminated) alive.push_back(app);
      out.push_back(copy);
    }
    // Forget what has ended, so the list does not grow with every launch of a long run.
    started_ = alive;
  }
  // Scanned after the lock is released, so a slow scan does not hold up launches. A process
  // started here can appear again in this part, since the lists are joined without comparing pids.
  if (probe_.systemProcesses) {
    for (const WorkspaceApplication& app : probe_.systemProcesses()) out.push_back(app);
  }
  return out;
}

Workspace& workspace() {
  if (Workspace* w = gInstalled.load()) return *w;
  if (hasBackend()) return backend().workspace();
  // Made on first use and not deleted, so it stays usable while other statics are destroyed at
  // exit.
  static Workspace* fallback = new Workspace;
  return *fallback;
}

// Returns the previous pointer so that the caller can put it back later.
Workspace* installWorkspace(Workspace* w) { return gInstalled.exchange(w); }

}  // namespace kit
