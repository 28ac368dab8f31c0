#include "app/launched_app_activation.h"

#include "diagnostics/log_manager.h"

#include <QDir>
#include <QUrl>

QList<qint64> LaunchedAppActivation::processesOf(const LaunchedApplication& app) const {
  QList<qint64> out;
  if (app.processIdentifier > 0) out << app.processIdentifier;
  if (app.bundlePath.isEmpty() || !runningApplications) return out;
  const QString bundle = QDir::cleanPath(app.bundlePath);
  for (const kit::WorkspaceApplication& running : runningApplications()) {
    if (running.isTerminated || !running.bundleURL || running.processIdentifier <= 0) continue;
    if (QDir::cleanPath(running.bundleURL->toLocalFile()) != bundle) continue;
    if (!out.contains(running.processIdentifier)) out << running.processIdentifier;
  }
  return out;
}

bool LaunchedAppActivation::activate(const LaunchedApplication& app) const {
  const QList<qint64> processes = processesOf(app);
  const QString who = QStringLiteral("pid %1, %2").arg(app.processIdentifier).arg(app.bundlePath.isEmpty() ? app.name : app.bundlePath);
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

void installLaunchedAppActivation() {
  shellServices().activateApplication = [](const LaunchedApplication& app) {
    LaunchedAppActivation activation{
        kit::requestActivationOfProcessWindows,
        [] { return kit::workspace().runningApplications(); },
        [](const QString& line) { LogManager::shared().log(line); }};
    return activation.activate(app);
  };
}
