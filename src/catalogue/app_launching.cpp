// Launching an application: the workspace's open with deferred activation, the quick-quit
// check, and the fallback launch.

#include "catalogue/app_launching.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "catalogue/desktop_entry_apps.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/dispatch_queue.h"
#include "kit/security_scope.h"
#include "kit/standard_output.h"
#include "kit/window_list.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr double kQuickQuitCheckDelay = 1.5;

void print(AppLaunchHost* host, const QString& line) {
  if (host) {
    host->print(line);
    return;
  }
  kit::printLine(line);
}

kit::Workspace& launchWorkspace(AppLaunchHost* host) { return host ? host->workspace() : kit::workspace(); }

kit::WindowList& launchWindowList(AppLaunchHost* host) { return host ? host->windowList() : kit::windowList(); }

// Where a launch's disk work runs (the entry's reading, the process table): never the main thread.
kit::DispatchQueue& launchWorkQueue() { return kit::DispatchQueue::global(kit::QualityOfService::UserInitiated); }

QString comparablePath(const QUrl& url) {
  const QString path = url.toLocalFile();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

void endScope(AppLaunchHost* host, const std::optional<QUrl>& scoped, const QString& message) {
  if (!scoped) return;
  kit::stopAccessingSecurityScopedResource(*scoped);
  print(host, message);
}

void launchWithOpenCommand(AppLaunchHost* host, const QUrl& bundleURL, const QString& displayName,
                           const std::optional<QUrl>& scopedFolderURL, bool deferActivation) {
  // The bundle's path, not its name: another application of the same name must not start.
  const QString path = bundleURL.toLocalFile();
  QString error;
  if (!launchWorkspace(host).openWithFallbackLauncher(kit::backend().commandRunner(), path, &error)) {
    LogManager::shared().log(
        QStringLiteral("LAUNCH: fallback launch of %1 failed (%2): %3").arg(displayName, path, error));
  }
  if (deferActivation && host) {
    kit::mainQueue().async([host, displayName] { host->registerLaunchedApp(std::nullopt, displayName); });
  }
  endScope(host, scopedFolderURL,
           QStringLiteral("Stopped accessing security-scoped resource after fallback CLI app launch"));
}

// The fallback launch in the background; the application is found by its bundle path.
void openWithCommandInBackground(AppLaunchHost* host, const QUrl& bundleURL, const QString& displayName,
                                 const std::optional<QUrl>& scopedFolderURL, bool deferActivation) {
  launchWorkQueue().async([host, bundleURL, displayName, scopedFolderURL, deferActivation] {
    launchWithOpenCommand(host, bundleURL, displayName, scopedFolderURL, deferActivation);
  });
}

// What one launch carries from the call to its later steps.
struct LaunchContext {
  AppLaunchHost* host = nullptr;
  QString displayName;
  QUrl resolvedURL;
  std::optional<QUrl> scopedFolderURL;
  bool deferActivation = false;
  bool retryQuickQuits = false;
  std::optional<kit::WorkspaceApplication> runningApplication;
  // Set for an application of the desktop's own menu: started by the desktop's launcher, with
  // no bundle fallback behind it.
  bool isDesktopEntry = false;
  std::optional<kit::DesktopEntry> desktopEntry;  // nothing when the entry no longer reads
  // Taken on the main thread when the launch starts, for the steps that run on a worker.
  kit::Workspace* workspace = nullptr;
  kit::WindowList* windowList = nullptr;
};

void reportEntryFailure(const LaunchContext& launch, const QString& why) {
  LogManager::shared().log(QStringLiteral("LAUNCH: %1 (%2) could not be started: %3")
                               .arg(launch.displayName, launch.resolvedURL.toLocalFile(), why));
}

// Reads the process table and the window list: on a worker.
bool stillRunning(const LaunchContext& launch) {
  const QString resolved = comparablePath(launch.resolvedURL);
  for (const kit::WorkspaceApplication& app : launch.workspace->runningApplications()) {
    if (app.isTerminated) continue;
    if (app.bundleURL && comparablePath(*app.bundleURL) == resolved) return true;
    // A bundle's process carries the bundle's name. A desktop entry's Name is no process name:
    // its processes are known by the program file, and its windows by their class.
    if (!launch.isDesktopEntry && app.localizedName == launch.displayName) return true;
    if (launch.desktopEntry && kit::runsDesktopEntry(app, *launch.desktopEntry)) return true;
  }
  // Programs that hand their work to a process of their own and leave (or that run through a
  // wrapper) show themselves by their windows.
  if (launch.desktopEntry) {
    for (const kit::ClientWindow& window : launch.windowList->clientWindows()) {
      if (kit::showsDesktopEntry(window, *launch.desktopEntry)) return true;
    }
  }
  return false;
}

void quickQuitCheckDone(const LaunchContext& launch, bool running) {
  if (running) {
    endScope(launch.host, launch.scopedFolderURL,
             QStringLiteral("Stopped accessing security-scoped resource after app launch (NSWorkspace success)"));
    return;
  }
  if (launch.isDesktopEntry) {
    // The desktop's launcher already did all there is to do; a second try would fail alike.
    reportEntryFailure(launch, QStringLiteral("it quit within moments of starting"));
    endScope(launch.host, launch.scopedFolderURL, QStringLiteral("Stopped accessing security-scoped resource after app launch"));
    return;
  }
  print(launch.host, QStringLiteral("NSWorkspace launch appears to have closed quickly for %1. Falling back to /usr/bin/open -a.")
            .arg(launch.displayName));
  openWithCommandInBackground(launch.host, launch.resolvedURL, launch.displayName, launch.scopedFolderURL,
                                          launch.deferActivation);
}

// Whether the application still runs is asked on a worker; what follows runs on the main thread.
void quickQuitCheck(const LaunchContext& launch) {
  launchWorkQueue().async([launch] {
    const bool running = stillRunning(launch);
    kit::mainQueue().async([launch, running] { quickQuitCheckDone(launch, running); });
  });
}

void completeLaunch(const LaunchContext& launch, const kit::WorkspaceOpenResult& result) {
  if (!result.succeeded() && launch.isDesktopEntry) {
    reportEntryFailure(launch, result.errorDescription);
    endScope(launch.host, launch.scopedFolderURL, QStringLiteral("Stopped accessing security-scoped resource after failed app launch"));
    return;
  }
  if (!result.succeeded()) {
    print(launch.host, QStringLiteral("NSWorkspace primary launch failed for %1: %2. Falling back to /usr/bin/open -a.")
              .arg(launch.displayName, result.errorDescription));
    openWithCommandInBackground(launch.host, launch.resolvedURL, launch.displayName, launch.scopedFolderURL,
                                            launch.deferActivation);
    return;
  }
  LaunchContext opened = launch;
  opened.runningApplication = result.application;
  if (opened.deferActivation && opened.host) opened.host->registerLaunchedApp(opened.runningApplication, opened.displayName);
  if (opened.retryQuickQuits) {
    kit::mainQueue().after(kQuickQuitCheckDelay, [opened] { quickQuitCheck(opened); });
    return;
  }
  endScope(opened.host, opened.scopedFolderURL,
           QStringLiteral("Stopped accessing security-scoped resource after app launch (NSWorkspace success, "
                          "quick-quit retry disabled)"));
}

}  // namespace

void AppManager::launchApp(const QUrl& applicationURL, const std::optional<QUrl>& scopedFolderURL, bool launcherHold,
                           bool recordLaunch) {
  AppLaunchHost* host = launchHost_;
  QUrl resolved = applicationURL;
  if (const auto target = resolveAliasTargetPath(applicationURL.toLocalFile())) resolved = QUrl::fromLocalFile(*target);
  const QString path = resolved.toLocalFile();

  if (host && host->isTrackingInstall(path)) {
    if (scopedFolderURL) kit::stopAccessingSecurityScopedResource(*scopedFolderURL);
    return;
  }
  if (host) {
    if (recordLaunch) host->recordLaunch(resolved);
    host->noteLaunch(path);
    host->handDockBack(QStringLiteral("an app launch"));
  }

  LaunchContext launch;
  launch.host = host;
  launch.displayName = QFileInfo(path).completeBaseName();
  launch.resolvedURL = resolved;
  launch.scopedFolderURL = scopedFolderURL;
  launch.retryQuickQuits = host && host->retryQuickQuitLaunches();
  const bool presentationOptions = host && host->presentationOptionsActive();
  launch.deferActivation = (launcherHold && host && host->usesRealLiquidGlass()) || presentationOptions;
  if (launch.deferActivation) {
    host->beginExternalAppLaunch();
    if (presentationOptions) host->blankMenuBarForLaunch();
  }

  launch.workspace = &launchWorkspace(host);
  launch.windowList = &launchWindowList(host);
  launch.isDesktopEntry = isDesktopEntryPath(path);
  // The bundle's Info.plist or the entry is read, and the program started from it, on a worker;
  // the launch goes on on the main thread with what they gave.
  launchWorkQueue().async([launch]() mutable {
    kit::WorkspaceOpenResult result;
    if (launch.isDesktopEntry) {
      launch.desktopEntry = kit::readDesktopEntryFile(launch.resolvedURL.toLocalFile());
      if (launch.desktopEntry) launch.displayName = launch.desktopEntry->name;
      result = launch.workspace->openDesktopEntry(launch.resolvedURL, launch.displayName, !launch.deferActivation);
    } else {
      result = launch.workspace->openApplication(launch.resolvedURL, !launch.deferActivation);
    }
    kit::mainQueue().async([launch, result] { completeLaunch(launch, result); });
  });
}
