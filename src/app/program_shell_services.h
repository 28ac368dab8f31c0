#pragma once
// The program's answers to what the application delegate and the window control ask of the later
// subsystems: each call goes to the named object that does the work (the gesture presenter and
// the full-screen chrome of the window presentation wiring, the Dock controllers, the input hub,
// the status decorations, the layout backups, the launch statistics, the favourites store). The
// composition root makes one of each and keeps them for the life of the program. Main thread only.

#include "app/shell_services.h"
#include "app/subsystem_wiring.h"
#include "app/window_hiding_services.h"

class LayoutBackupManager;
class SettingsSystem;

class ProgramShellServices final : public ShellServices {
 public:
  // `settingsSystem` makes the pinch recognizer; `backups` writes the automatic backup;
  // `makeMainGridView` makes each main window's grid; `watchMachine`: the Calendar icon follows
  // the machine's real clock and time zone (the qt backend).
  ProgramShellServices(SettingsSystem& settingsSystem, LayoutBackupManager& backups,
                       MainGridViewFactory makeMainGridView, bool watchMachine);

  void createGestureWindowPresenter() override;
  void applyRelaunchGrace() override;
  void initializeGlobalEventManager() override;
  void startFullScreenPresentation() override;
  void startLaunchpadDock() override;
  void startDockClickMonitor() override;
  void startObservingMainWindowForMissionControl() override;
  void startCalendarIcon() override;
  void syncAppStoreProgress() override;
  void startPinchIfEnabled() override;
  void performAutomaticBackupIfNeeded() override;
  void startLaunchStats() override;
  void startFavoritesStore() override;
  void restartPinchOnActivation() override;
  void refreshFullScreenPresentation() override;
  void refreshLaunchpadDock() override;
  void startMissionControlWatcher() override;
  void stopMissionControlWatcher() override;
  void updateBadgePolling() override;
  double prepareFullScreenForTermination() override;
  void shutdownLaunchpadDock() override;
  void shutdownFullScreenPresentation() override;
  void cleanUpGlobalEventManager() override;
  bool presentWindow(kit::Window& window) override;
  bool fadeInMainWindow() override;
  bool isDeferringFullscreenPresentationHandoff() override;
  std::shared_ptr<kit::View> makeMainGridView() override;
  void beginVisiblePacing() override;
  void scheduleCalendarIconRefresh() override;
  bool isLaunchFlightPlaying() override;
  void tearDownLaunchFlight() override;

 private:
  SettingsSystem& settingsSystem_;
  LayoutBackupManager& backups_;
  const MainGridViewFactory makeMainGridView_;
  const bool watchMachine_;
};

// Holds no state: the objects it reaches are the program's named ones, made on first use.
class ProgramWindowHidingServices final : public WindowHidingServices {
 public:
  void endRenaming() override;
  void exitDragDropMode() override;
  bool beginTimedClose(kit::Window& window, bool launchpadExit, std::function<void()> completion) override;
  bool closeWithoutAnimation(kit::Window& window) override;
  bool isGestureSessionOrLandingActive() override;
  void refreshFullScreenPresentation() override;
  void refreshLaunchpadDock() override;
  void shutdownLaunchpadDock() override;
  bool isPresentedThroughPresentationOptions() override;
  bool isDockLaunchPending() override;
  void restoreLaunchMenuBar() override;
  std::optional<double> relaunchGraceEndsAtMediaTime() override;
  bool activateApplication(const LaunchedApplication& app) override;
};
