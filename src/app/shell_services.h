#pragma once
// The services of later subsystems that the application shell drives: the gesture presenter,
// the global event manager, the Dock controllers, the Mission Control watcher, the live Calendar
// icon, App Store progress, backups, launch statistics, the favourites store, onboarding, the
// update framework, menus and analytics. Each member defaults to doing nothing (or to the
// answer "nothing there"); the subsystem that provides the service assigns its member when it is
// created, and tests assign recording members and reset them afterwards. Main thread only.

#include "kit/window_server.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kit {
class View;
class Window;
}

// The application the launcher started, as its launch reported it. The process id and bundle
// path identify it; the name is only for log lines.
struct LaunchedApplication {
  qint64 processIdentifier = 0;
  QString bundlePath;
  QString name;
  bool isRegularApplication = true;  // shows itself in the Dock (not an accessory or agent)
};

struct ShellServices {
  // --- Start-up, in the delegate's order --------------------------------------------------------
  std::function<void()> createGestureWindowPresenter;
  std::function<void()> applyRelaunchGrace;            // AppRelaunch.applyRelaunchGrace
  std::function<void()> initializeGlobalEventManager;  // GlobalEventManager.initializeMonitors
  std::function<void()> startFullScreenPresentation;   // FullScreenPresentationController.start
  std::function<void()> startLaunchpadDock;            // LaunchpadDockController.start
  std::function<void()> startDockClickMonitor;
  std::function<void()> startObservingMainWindowForMissionControl;
  std::function<void()> startCalendarIcon;             // once, refreshed when its setting is on
  std::function<void()> syncAppStoreProgress;          // start or stop when the setting differs
  std::function<void()> startPinchIfEnabled;
  std::function<void()> performAutomaticBackupIfNeeded;
  std::function<void()> startLaunchStats;
  std::function<void()> startFavoritesStore;
  std::function<void()> checkInitialOnboarding;
  std::function<void()> pruneMenus;
  std::function<void()> installMenuPruneObservers;

  // --- Observers' handlers -------------------------------------------------------------------
  std::function<void(kit::Window*)> raiseUpdateFrameworkWindow;  // a window became key
  std::function<void()> restartPinchOnActivation;
  std::function<void()> handleWindowReadyToShow;  // onboarding and the update framework
  std::function<void()> openSettingsWindow;
  std::function<void()> closeSettingsWindow;      // the main window became key

  // --- Visibility hooks, in this order after every change of the window's visibility ----------
  std::function<void()> refreshFullScreenPresentation;
  std::function<void()> refreshLaunchpadDock;
  std::function<void()> startMissionControlWatcher;
  std::function<void()> stopMissionControlWatcher;
  std::function<void()> updateBadgePolling;  // AppNotificationManager.updatePolling
  // LaunchpadDockController.handDockBack: the Dock comes back while the launcher closes.
  std::function<void(const QString& reason)> handDockBack;

  // --- Termination ------------------------------------------------------------------------------
  // Seconds the presentation controller needs to restore the menu bar and the Dock (0: none).
  std::function<double()> prepareFullScreenForTermination;
  std::function<void()> shutdownLaunchpadDock;
  std::function<void()> shutdownFullScreenPresentation;
  std::function<void()> cleanUpGlobalEventManager;

  // --- The gesture window presenter ------------------------------------------------------------
  // Takes a close with its own timed landing; false when it declines. `completion` runs after
  // the landing has finished the hide.
  std::function<bool(kit::Window&, bool launchpadExit, std::function<void()> completion)> beginTimedClose;
  std::function<bool(kit::Window&)> presentWindow;  // takes a reused window's presentation
  std::function<void(kit::Window&)> closeWithoutAnimation;
  std::function<void()> fadeInMainWindow;
  std::function<bool()> isGestureSessionOrLandingActive;
  std::function<bool()> isGestureSessionWithoutLanding;
  std::function<bool()> isDeferringFullscreenPresentationHandoff;

  // --- The main grid view a new main window shows (none: the window's grid place stays empty)
  std::function<std::shared_ptr<kit::View>()> makeMainGridView;

  // --- Other services the window paths call --------------------------------------------------------
  std::function<void()> beginVisiblePacing;            // PageTransitionFramePacer.beginVisiblePacing
  std::function<void()> scheduleCalendarIconRefresh;   // CalendarLiveIcon.scheduleRefresh
  std::function<bool()> isLaunchFlightPlaying;
  std::function<void()> tearDownLaunchFlight;
  std::function<void()> endRenaming;                   // AppManager.endRenaming
  std::function<void()> exitDragDropMode;              // GlobalEventManager.exitDragDropMode
  std::function<void()> restoreLaunchMenuBar;          // FullScreenPresentationController.restoreLaunchMenuBar
  // The launcher is presented full screen through the application's presentation options.
  std::function<bool()> isPresentedThroughPresentationOptions;
  std::function<bool()> isDockLaunchPending;           // DockClickMonitor.isLaunchPending
  // End of the relaunch grace (activations of other programs are ignored until then).
  std::function<std::optional<double>()> relaunchGraceEndsAtMediaTime;

  // --- The desktop -----------------------------------------------------------------------------
  // Brings another program to the front; false when it could not. The default writes a logged
  // stand-in line.
  std::function<bool(const LaunchedApplication&)> activateApplication;
};

// The process-wide services.
ShellServices& shellServices();

// Calls a hook when it is set.
template <typename F, typename... Args>
auto callSeam(const std::function<F>& hook, Args&&... args) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (hook) hook(std::forward<Args>(args)...);
  } else {
    return hook ? hook(std::forward<Args>(args)...) : R{};
  }
}
