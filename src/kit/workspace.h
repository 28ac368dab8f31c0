#pragma once
// The workspace: opening application bundles and knowing which applications run.
//
// A bundle opens by running its Contents/MacOS/<CFBundleExecutable> (a link to the bundle
// resolved first) as a detached process with an argument list. The fallback launcher looks the
// executable up again by the bundle's path, with the bundle conventions as second choices, and
// starts it through the backend's command runner. Running applications are the processes the
// workspace started that are still alive, plus the processes readable under /proc.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kit {

class CommandRunner;

struct WorkspaceApplication {
  QString localizedName;
  std::optional<QUrl> bundleURL;  // absent for processes that do not run from a bundle
  qint64 processIdentifier = 0;
  bool isTerminated = false;
  QString executable{};  // the program file the process runs, when known
};

struct WorkspaceOpenResult {
  std::optional<WorkspaceApplication> application;  // set on success
  QString errorDescription;                         // set on failure
  bool succeeded() const { return application.has_value(); }
};

class Workspace {
 public:
  // What the workspace asks of the machine about processes; tests give their own answers.
  struct ProcessProbe {
    std::function<bool(qint64 pid)> isAlive;
    std::function<std::vector<WorkspaceApplication>()> systemProcesses;
    // Starts a program on its own; returns its pid, or nothing when it could not start.
    std::function<std::optional<qint64>(const QString& program, const QStringList& arguments,
                                        const QString& workingDirectory)>
        startProcess;
    // Starts a desktop entry; returns its pid (0 when activated over D-Bus), or nothing with
    // `error` set.
    std::function<std::optional<qint64>(const QString& entryPath, QString* error)> startDesktopEntry;
  };

  // Real processes, real /proc.
  static ProcessProbe systemProbe();

  explicit Workspace(ProcessProbe probe = systemProbe());

  // Opens the bundle: runs its executable detached. `activates` is recorded for the launched
  // program's window manager hint; nothing here can keep a program from coming to the front.
  WorkspaceOpenResult openApplication(const QUrl& bundleURL, bool activates);
  // Opens a desktop entry (an application of the desktop's own menu) the way the desktop does.
  // The running application carries the entry's URL as its bundle URL.
  WorkspaceOpenResult openDesktopEntry(const QUrl& entryURL, const QString& displayName, bool activates);

  // The executable that opening the bundle runs; nothing when the information dictionary names
  // none or it is not an executable file. `error` receives why. The name is taken as a file name
  // of Contents/MacOS and nothing else: a name that is empty, "." or "..", holds a "/" or a
  // control character, or leads out of Contents/MacOS through a link is refused with a line in
  // the session log.
  static std::optional<QString> bundleExecutable(const QString& bundlePath, QString* error = nullptr);
  // The fallback's choice: the named executable, else Contents/MacOS/<bundle name>, else the
  // only executable file in Contents/MacOS; none of them when the bundle's name was refused, and
  // none that leads out of Contents/MacOS.
  static std::optional<QString> fallbackExecutable(const QString& bundlePath);

  // The fallback launcher: starts the bundle's executable through `runner` without a shell.
  // False, with `error` set, when no executable was found or it could not be started.
  bool openWithFallbackLauncher(CommandRunner& runner, const QString& bundlePath, QString* error = nullptr);

  // Applications that run now: the ones this workspace started, then the system's processes.
  std::vector<WorkspaceApplication> runningApplications() const;
  // Whether the process still runs (a process that has ended but was not yet reaped does not).
  bool isProcessRunning(qint64 processIdentifier) const;

 private:
  struct ExecutableLookup {
    std::optional<QString> executable;
    QString error;
    bool refused = false;  // the information dictionary's name was refused, not just missing
  };
  static ExecutableLookup lookUpBundleExecutable(const QString& bundlePath);
  void remember(const WorkspaceApplication& app);

  ProcessProbe probe_;
  mutable std::mutex mutex_;
  mutable std::vector<WorkspaceApplication> started_;
};

// The workspace in force: the one a test installed, else the backend's (the real machine's, or
// the test backend's simulated processes), else one over the real machine.
Workspace& workspace();
// Installs `w` (not owned; null goes back to the backend's); returns the previous one.
Workspace* installWorkspace(Workspace* w);

}  // namespace kit
