/*
 * Works out which processes belong to a launched application and asks the desktop to bring one of
 * their windows forward. processesOf() gathers the ids, activate() passes them on and turns the
 * result into a log line and a yes or no. The desktop, the process list, the window list and the
 * log are reached through function members, and activateLaunchedApplication() binds those to the
 * real ones.
 */
#include "app/launched_app_activation.h"

#include "diagnostics/log_manager.h"
#include "kit/desktop_entries.h"

#include <QDir>
#include <QUrl>

QList<qint64> LaunchedAppActivation::processesOf(const LaunchedApplication& app) const {
  QList<qint64> out;
  // The launch's own process goes first and without a check that it still runs; the contains()
  // tests below keep it from being listed twice.
  if (app.processIdentifier > 0) out << app.processIdentifier;
  if (app.bundlePath.isEmpty() || !runningApplications) return out;
  const QString bundle = QDir::cleanPath(app.bundlePath);
  // A desktop entry's program seldom reports the entry it came from (a D-Bus activation has no
  // process of ours at all): its processes are known by the program the entry runs.
  const std::optional<kit::DesktopEntry> entry =
      bundle.endsWith(QLatin1String(".desktop")) ? kit::readDesktopEntryFile(bundle) : std::nullopt;
  for (const kit::WorkspaceApplication& running : runningApplications()) {
    if (running.isTerminated || running.processIdentifier <= 0) continue;
    // Both paths are cleaned before they are compared, so a trailing slash or a doubled separator
    // does not hide a match.
    const bool fromBundle = running.bundleURL && QDir::cleanPath(running.bundleURL->toLocalFile()) == bundle;
    if (!fromBundle && !(entry && kit::runsDesktopEntry(running, *entry))) continue;
    if (!out.contains(running.processIdentifier)) out << running.processIdentifier;
  }
  // Window owners are consulted only for a desktop entry that could be read; an ordinary bundle is
  // matched by its processes alone.
  if (!entry || !clientWindows) return out;
  for (const kit::ClientWindow& window : clientWindows()) {
    if (!window.ownerProcessIdentifier || *window.ownerProcessIdentifier <= 0) continue;
    if (kit::showsDesktopEntry(window, *entry) && !out.contains(*window.ownerProcessIdentifier)) {
      out << *window.ownerProcessIdentifier;
    }
  }
  return out;
}

bool LaunchedAppActivation::activate(const LaunchedApplication& app) const {
  const QList<qint64> processes = processesOf(app);
  const QString who = QStringLiteral("pid %1, %2").arg(app.processIdentifier).arg(app.bundlePath.isEmpty() ? app.name : app.bundlePath);
  // No known process and no request function both count as having no window, so the desktop is not
  // asked with an empty list.
  const auto result = processes.isEmpty() || !requestActivation ? kit::WindowActivationResult::noWindow
                                                                : requestActivation(processes);
  switch (result) {
    case kit::WindowActivationResult::requested:
      if (log) log(QStringLiteral("SettingsManager: Bringing launched app to front (%1)").arg(who));
      return true;
    case kit::WindowActivationResult::noWindow:
      if (log) log(QStringLiteral("SettingsManager: Launched app (%1) has no window to bring to front yet").arg(who));
      return false;
    case kit::WindowActivationResult::unsupported:
      break;
  }
  if (log) {
    log(QStringLiteral("SettingsManager: Bringing launched app to front (%1): the desktop offers no activation of other "
                       "programs here")
            .arg(who));
  }
  return false;
}

bool activateLaunchedApplication(const LaunchedApplication& app) {
  // The initialisers follow the declaration order of the struct's members: request, running
  // applications, log, client windows. Reordering the members means reordering these.
  const LaunchedAppActivation activation{
      kit::requestActivationOfProcessWindows,
      [] { return kit::workspace().runningApplications(); },
      [](const QString& line) { LogManager::shared().log(line); },
      [] { return kit::windowList().clientWindows(); }};
  return activation.activate(app);
}
