#pragma once
// What the application delegate asks of the later subsystems while it starts the program, shows
// and hides the main window and terminates: the gesture presenter, the full-screen chrome, the
// Dock controllers, the overview watch, the input hub, the live Calendar icon, App Store
// progress, backups, launch statistics, the favourites store, the main grid and the pacing of
// its pages. The composition root implements it over the program's objects
// (`ProgramShellServices`); a test passes a fake. Main thread only.

#include <memory>

namespace kit {
class View;
class Window;
}  // namespace kit

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // --- Start-up, in the delegate's order --------------------------------------------------------
  virtual void createGestureWindowPresenter() = 0;
  virtual void applyRelaunchGrace() = 0;
  virtual void initializeGlobalEventManager() = 0;  // the input hub's monitors and the hot corners
  virtual void startFullScreenPresentation() = 0;
  virtual void startLaunchpadDock() = 0;  // the Dock's auto-hide follows the full-screen launcher
  virtual void startDockClickMonitor() = 0;
  virtual void startObservingMainWindowForMissionControl() = 0;
  virtual void startCalendarIcon() = 0;     // once, refreshed when its setting is on
  virtual void syncAppStoreProgress() = 0;  // start or stop when the setting differs
  virtual void startPinchIfEnabled() = 0;
  virtual void performAutomaticBackupIfNeeded() = 0;
  virtual void startLaunchStats() = 0;
  virtual void startFavoritesStore() = 0;

  // --- The program became active again ----------------------------------------------------------
  virtual void restartPinchOnActivation() = 0;

  // --- In this order after every change of the window's visibility -----------------------------
  virtual void refreshFullScreenPresentation() = 0;
  virtual void refreshLaunchpadDock() = 0;
  virtual void startMissionControlWatcher() = 0;
  virtual void stopMissionControlWatcher() = 0;
  virtual void updateBadgePolling() = 0;

  // --- Termination --------------------------------------------------------------------------------
  // Seconds the presentation controller needs to restore the menu bar and the Dock (0: none).
  virtual double prepareFullScreenForTermination() = 0;
  virtual void shutdownLaunchpadDock() = 0;
  virtual void shutdownFullScreenPresentation() = 0;
  virtual void cleanUpGlobalEventManager() = 0;

  // --- The gesture window presenter ---------------------------------------------------------------
  // Takes a reused window's presentation; false when it declines.
  virtual bool presentWindow(kit::Window& window) = 0;
  // Fades the main window in; false when the window's root view is to fade it itself.
  virtual bool fadeInMainWindow() = 0;
  virtual bool isDeferringFullscreenPresentationHandoff() = 0;

  // --- The main grid ------------------------------------------------------------------------------
  // The grid view a new main window shows (null: the window's grid place stays empty).
  virtual std::shared_ptr<kit::View> makeMainGridView() = 0;
  virtual void beginVisiblePacing() = 0;  // the page transitions are paced at the display's rate
  virtual void scheduleCalendarIconRefresh() = 0;
  virtual bool isLaunchFlightPlaying() = 0;
  virtual void tearDownLaunchFlight() = 0;
};
