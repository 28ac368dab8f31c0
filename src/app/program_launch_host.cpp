/*
 * Passes each question or report of a launch straight to the shared object that owns the matter,
 * looked up anew at every call, so the host keeps no state and caches no answer. Questions return
 * what the object says at that moment, and reports hand on the URL, path or reason unchanged. Only
 * registerLaunchedApp reshapes its data before it reaches the window control.
 */
#include "app/program_launch_host.h"

#include "app/dock_wiring.h"
#include "app/window_hiding_services.h"
#include "app/status_wiring.h"
#include "app/window_control.h"
#include "app/window_presentation_wiring.h"
#include "catalogue/launch_stats.h"
#include "dock/launchpad_dock_controller.h"
#include "kit/standard_output.h"
#include "kit/window_list.h"
#include "settings/settings_manager.h"
#include "status/app_store_update_progress_manager.h"
#include "status/app_update_indicator_manager.h"
#include "window/full_screen_presentation_controller.h"

kit::Workspace& ProgramLaunchHost::workspace() { return kit::workspace(); }

kit::WindowList& ProgramLaunchHost::windowList() { return kit::windowList(); }

void ProgramLaunchHost::recordLaunch(const QUrl& url) { AppLaunchStats::shared().recordLaunch(url); }

bool ProgramLaunchHost::isTrackingInstall(const QString& path) { return appStoreProgressManager().isTracking(path); }

void ProgramLaunchHost::noteLaunch(const QString& path) { AppUpdateIndicatorManager::shared().noteLaunch(path); }

void ProgramLaunchHost::handDockBack(const QString& reason) { launchpadDockController().handDockBack(reason); }

bool ProgramLaunchHost::retryQuickQuitLaunches() { return SettingsManager::shared().retryQuickQuitLaunches(); }

bool ProgramLaunchHost::usesRealLiquidGlass() { return SettingsManager::shared().usesRealLiquidGlass(); }

bool ProgramLaunchHost::presentationOptionsActive() {
  return wiredFullScreenPresentation().isActiveWithPresentationOptions();
}

void ProgramLaunchHost::beginExternalAppLaunch() { SettingsManager::shared().beginExternalAppLaunch(); }

void ProgramLaunchHost::blankMenuBarForLaunch() { wiredFullScreenPresentation().blankMenuBarForLaunch(); }

// The launched program comes forward by what its launch reported: its process and bundle.
void ProgramLaunchHost::registerLaunchedApp(const std::optional<kit::WorkspaceApplication>& app, const QString& name) {
  // Stays empty when the launch reported no application; the window control is still told, and
  // then has only the name to go by.
  std::optional<LaunchedApplication> launched;
  if (app) {
    launched = LaunchedApplication{app->processIdentifier, app->bundleURL ? app->bundleURL->toLocalFile() : QString(),
                                   name, true};
  }
  WindowControl::shared().registerLaunchedApp(launched, name);
}

void ProgramLaunchHost::print(const QString& line) { kit::printLine(line); }
