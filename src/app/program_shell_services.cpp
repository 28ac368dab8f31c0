/*
 * Forwards the application delegate's and the window control's calls to the objects that do the
 * work, reached through their shared accessors at each call. Both classes end at the same gesture
 * presenter, full-screen presentation and Dock controller, so what one of them starts, refreshes
 * or shuts down is what the other sees. ProgramShellServices adds the few things it was built
 * with: the settings system, the backups, the grid factory and the clock flag. The order of
 * startup and shutdown is the caller's, as no call here checks that another came before it.
 */
#include "app/program_shell_services.h"

#include "app/app_relaunch.h"
#include "app/dock_wiring.h"
#include "app/launched_app_activation.h"
#include "app/status_wiring.h"
#include "app/trigger_wiring.h"
#include "app/window_presentation_wiring.h"
#include "backup/layout_backup_manager.h"
#include "bars/favorite_apps_store.h"
#include "catalogue/app_manager.h"
#include "catalogue/launch_stats.h"
#include "dock/app_notification_manager.h"
#include "dock/dock_click_monitor.h"
#include "dock/launchpad_dock_controller.h"
#include "grid/launch_icon_flight.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/view.h"
#include "status/calendar_live_icon.h"
#include "triggers/global_event_manager.h"
#include "window/full_screen_presentation_controller.h"
#include "window/gesture_window_presenter.h"
#include "window/mission_control_monitor.h"

// Starts nothing. The settings system and the backups are held by reference and have to outlive
// this object; the factory is moved in.
ProgramShellServices::ProgramShellServices(SettingsSystem& settingsSystem, LayoutBackupManager& backups,
                                           MainGridViewFactory makeMainGridView, bool watchMachine)
    : settingsSystem_(settingsSystem),
      backups_(backups),
      makeMainGridView_(std::move(makeMainGridView)),
      watchMachine_(watchMachine) {}

// The accessor makes the presenter on first use, so calling it and dropping the result is enough.
void ProgramShellServices::createGestureWindowPresenter() { wiredGesturePresenter(); }

void ProgramShellServices::applyRelaunchGrace() { AppRelaunch::applyRelaunchGrace(); }

void ProgramShellServices::initializeGlobalEventManager() {
  GlobalEventManager::shared().initializeMonitors();
  // The hot corners belong to the same startup step as the hub and come after its monitors.
  startHotCorners();
}

void ProgramShellServices::startFullScreenPresentation() { wiredFullScreenPresentation().start(); }

void ProgramShellServices::startLaunchpadDock() { launchpadDockController().start(); }

void ProgramShellServices::startDockClickMonitor() { dockClickMonitor().start(); }

// Separate from startMissionControlWatcher and stopMissionControlWatcher, which run the same
// monitor: this call only has it observe the main window.
void ProgramShellServices::startObservingMainWindowForMissionControl() {
  wiredMissionControlMonitor().startObservingMainWindow();
}

void ProgramShellServices::startCalendarIcon() { ::startCalendarIcon(watchMachine_); }

// The leading :: picks the free function. Without it the name would find this method, which would
// then call itself without end.
void ProgramShellServices::syncAppStoreProgress() { ::syncAppStoreProgress(); }

void ProgramShellServices::startPinchIfEnabled() { ::startPinchIfEnabled(settingsSystem_); }

// The delegate asks while the catalogue's first load is still under way; the manager writes the
// backup once that load has published the pages.
void ProgramShellServices::performAutomaticBackupIfNeeded() { backups_.performAutomaticBackupIfNeeded(); }

void ProgramShellServices::startLaunchStats() { AppLaunchStats::shared().start(); }

void ProgramShellServices::startFavoritesStore() { FavoriteAppsStore::shared().start(); }

// The same call as startPinchIfEnabled, made again so that the settings system is consulted at
// each activation and not just at startup.
void ProgramShellServices::restartPinchOnActivation() { ::startPinchIfEnabled(settingsSystem_); }

void ProgramShellServices::refreshFullScreenPresentation() { wiredFullScreenPresentation().refresh(); }

void ProgramShellServices::refreshLaunchpadDock() { launchpadDockController().refresh(); }

void ProgramShellServices::startMissionControlWatcher() { wiredMissionControlMonitor().start(); }

void ProgramShellServices::stopMissionControlWatcher() { wiredMissionControlMonitor().stop(); }

void ProgramShellServices::updateBadgePolling() { appNotificationManager().updatePolling(); }

// Hands the caller the delay that the presentation asks for. The presentation itself is taken down
// by shutdownFullScreenPresentation, a call of its own.
double ProgramShellServices::prepareFullScreenForTermination() {
  return wiredFullScreenPresentation().terminationDelay();
}

void ProgramShellServices::shutdownLaunchpadDock() { launchpadDockController().shutdown(); }

void ProgramShellServices::shutdownFullScreenPresentation() { wiredFullScreenPresentation().shutdown(); }

void ProgramShellServices::cleanUpGlobalEventManager() { GlobalEventManager::shared().cleanUpMonitors(); }

bool ProgramShellServices::presentWindow(kit::Window& window) { return wiredGesturePresenter().presentWindow(window); }

// Answers true in every case, unlike presentWindow, which passes on the presenter's own answer.
bool ProgramShellServices::fadeInMainWindow() {
  wiredGesturePresenter().fadeInMainWindow();
  return true;
}

bool ProgramShellServices::isDeferringFullscreenPresentationHandoff() {
  return wiredGesturePresenter().isDeferringFullscreenPresentationHandoff();
}

// Runs the factory on every call and keeps no reference to the result, so the view's lifetime is
// the caller's matter.
std::shared_ptr<kit::View> ProgramShellServices::makeMainGridView() { return makeMainGridView_(); }

// The launcher window shown: page slides run at the display's rate until it hides again.
void ProgramShellServices::beginVisiblePacing() { PageTransitionFramePacer::shared().beginVisiblePacing(); }

void ProgramShellServices::scheduleCalendarIconRefresh() { CalendarLiveIcon::shared().scheduleRefresh(); }

bool ProgramShellServices::isLaunchFlightPlaying() { return AppLaunchIconFlight::isFlying(); }

void ProgramShellServices::tearDownLaunchFlight() { AppLaunchIconFlight::tearDown(); }

// --- The window control's ------------------------------------------------------------------------

// Every hide and quit of the launcher ends an inline rename first.
void ProgramWindowHidingServices::endRenaming() { AppManager::shared().endRenaming(); }

void ProgramWindowHidingServices::exitDragDropMode() { GlobalEventManager::shared().exitDragDropMode(); }

// The completion is moved on to the presenter, which from then on decides when it runs; the
// returned bool is the presenter's answer.
bool ProgramWindowHidingServices::beginTimedClose(kit::Window& window, bool launchpadExit,
                                                  std::function<void()> completion) {
  return wiredGesturePresenter().beginTimedClose(window, launchpadExit, std::move(completion));
}

// True whatever the window's state, since the presenter's call yields nothing to pass on.
bool ProgramWindowHidingServices::closeWithoutAnimation(kit::Window& window) {
  wiredGesturePresenter().closeWithoutAnimation(window);
  return true;
}

// Asks for the opposite of idle, so whatever keeps the presenter busy counts, be it a gesture
// still under way or a window still landing.
bool ProgramWindowHidingServices::isGestureSessionOrLandingActive() { return !wiredGesturePresenter().isIdle(); }

void ProgramWindowHidingServices::refreshFullScreenPresentation() { wiredFullScreenPresentation().refresh(); }

void ProgramWindowHidingServices::refreshLaunchpadDock() { launchpadDockController().refresh(); }

void ProgramWindowHidingServices::shutdownLaunchpadDock() { launchpadDockController().shutdown(); }

bool ProgramWindowHidingServices::isPresentedThroughPresentationOptions() {
  return wiredFullScreenPresentation().isActiveWithPresentationOptions();
}

bool ProgramWindowHidingServices::isDockLaunchPending() { return dockClickMonitor().isLaunchPending(); }

void ProgramWindowHidingServices::restoreLaunchMenuBar() { wiredFullScreenPresentation().restoreLaunchMenuBar(); }

std::optional<double> ProgramWindowHidingServices::relaunchGraceEndsAtMediaTime() {
  return AppRelaunch::activationGraceUntil();
}

// The record is the one that registerLaunchedApp of the launch host builds; the result tells
// whether the activation helper reports success.
bool ProgramWindowHidingServices::activateApplication(const LaunchedApplication& app) {
  return activateLaunchedApplication(app);
}
