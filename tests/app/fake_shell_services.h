/*
 * Forwards the calls of three service interfaces to replaceable functions, so that a test decides
 * what the shell is told and can note what it was asked. An override looks up the entry of its own
 * name in the public `on` at the moment of the call, so entries may be filled or replaced after
 * the object has been handed out. Calls with neither arguments nor a result go through `run`, and
 * those with only a result through `ask`; overrides that take arguments, or answer by whether an
 * entry is set, test it themselves. No call is recorded and no order is enforced here.
 */
#pragma once
// What the application delegate, its windows and the window control ask of the later subsystems,
// answered by one test's own functions: an entry a test leaves empty does nothing and answers
// "nothing there" (no presenter, no Dock, no grid). Main thread only.

#include "app/shell_menus_and_windows.h"
#include "app/shell_services.h"
#include "app/window_hiding_services.h"
#include "kit/view.h"

#include <functional>
#include <memory>
#include <optional>

// One object stands behind the three interfaces, so code that receives it under different base
// types still meets the same set of entries. A pure virtual function added to a base needs an
// entry in `on` and an override here, or the struct turns abstract and can't be created.
struct FakeShellServices final : ShellServices, ShellMenusAndWindows, WindowHidingServices {
  // What each entry does; set by the test.
  struct Functions {
    // --- The delegate's ----------------------------------------------------------------------------
    std::function<void()> createGestureWindowPresenter;
    std::function<void()> applyRelaunchGrace;
    std::function<void()> initializeGlobalEventManager;
    std::function<void()> startFullScreenPresentation;
    std::function<void()> startLaunchpadDock;
    std::function<void()> startDockClickMonitor;
    std::function<void()> startObservingMainWindowForMissionControl;
    std::function<void()> startCalendarIcon;
    std::function<void()> syncAppStoreProgress;
    std::function<void()> startPinchIfEnabled;
    std::function<void()> performAutomaticBackupIfNeeded;
    std::function<void()> startLaunchStats;
    std::function<void()> startFavoritesStore;
    std::function<void()> restartPinchOnActivation;
    std::function<void()> refreshFullScreenPresentation;
    std::function<void()> refreshLaunchpadDock;
    std::function<void()> startMissionControlWatcher;
    std::function<void()> stopMissionControlWatcher;
    std::function<void()> updateBadgePolling;
    // The number reaches the caller unchanged; an empty entry gives 0.0.
    std::function<double()> prepareFullScreenForTermination;
    std::function<void()> shutdownLaunchpadDock;
    std::function<void()> shutdownFullScreenPresentation;
    std::function<void()> cleanUpGlobalEventManager;
    std::function<bool(kit::Window&)> presentWindow;
    std::function<void()> fadeInMainWindow;  // empty: the root view fades the window in itself
    std::function<bool()> isDeferringFullscreenPresentationHandoff;
    // An empty entry gives a null pointer, so a test that needs the grid sets this before it shows
    // the window, as the folder drag test does with installMainGridView.
    std::function<std::shared_ptr<kit::View>()> makeMainGridView;
    std::function<void()> beginVisiblePacing;
    std::function<void()> scheduleCalendarIconRefresh;
    std::function<bool()> isLaunchFlightPlaying;
    std::function<void()> tearDownLaunchFlight;

    // --- The menus and windows --------------------------------------------------------------------
    std::function<void()> installMenuPruneObservers;
    std::function<void()> pruneMenus;
    std::function<void(kit::Window*)> raiseUpdateFrameworkWindow;
    std::function<void()> handleWindowReadyToShow;
    std::function<void()> checkInitialOnboarding;
    std::function<void()> openSettingsWindow;
    std::function<void()> closeSettingsWindow;

    // --- The window control's ---------------------------------------------------------------------
    std::function<void()> endRenaming;
    std::function<void()> exitDragDropMode;
    // The last argument is the caller's completion, which the entry receives by value: it can run
    // it at once, keep it for later or drop it.
    std::function<bool(kit::Window&, bool, std::function<void()>)> beginTimedClose;
    // Returns nothing, unlike its override: the mere presence of an entry makes the override
    // answer true.
    std::function<void(kit::Window&)> closeWithoutAnimation;  // empty: the window control hides
    std::function<bool()> isGestureSessionOrLandingActive;
    std::function<bool()> isPresentedThroughPresentationOptions;
    std::function<bool()> isDockLaunchPending;
    std::function<void()> restoreLaunchMenuBar;
    std::function<std::optional<double>()> relaunchGraceEndsAtMediaTime;
    std::function<bool(const LaunchedApplication&)> activateApplication;
  } on;

  void createGestureWindowPresenter() override { run(on.createGestureWindowPresenter); }
  void applyRelaunchGrace() override { run(on.applyRelaunchGrace); }
  void initializeGlobalEventManager() override { run(on.initializeGlobalEventManager); }
  void startFullScreenPresentation() override { run(on.startFullScreenPresentation); }
  void startLaunchpadDock() override { run(on.startLaunchpadDock); }
  void startDockClickMonitor() override { run(on.startDockClickMonitor); }
  void startObservingMainWindowForMissionControl() override { run(on.startObservingMainWindowForMissionControl); }
  void startCalendarIcon() override { run(on.startCalendarIcon); }
  void syncAppStoreProgress() override { run(on.syncAppStoreProgress); }
  void startPinchIfEnabled() override { run(on.startPinchIfEnabled); }
  void performAutomaticBackupIfNeeded() override { run(on.performAutomaticBackupIfNeeded); }
  void startLaunchStats() override { run(on.startLaunchStats); }
  void startFavoritesStore() override { run(on.startFavoritesStore); }
  void restartPinchOnActivation() override { run(on.restartPinchOnActivation); }
  void refreshFullScreenPresentation() override { run(on.refreshFullScreenPresentation); }
  void refreshLaunchpadDock() override { run(on.refreshLaunchpadDock); }
  void startMissionControlWatcher() override { run(on.startMissionControlWatcher); }
  void stopMissionControlWatcher() override { run(on.stopMissionControlWatcher); }
  void updateBadgePolling() override { run(on.updateBadgePolling); }
  double prepareFullScreenForTermination() override { return ask(on.prepareFullScreenForTermination); }
  void shutdownLaunchpadDock() override { run(on.shutdownLaunchpadDock); }
  void shutdownFullScreenPresentation() override { run(on.shutdownFullScreenPresentation); }
  void cleanUpGlobalEventManager() override { run(on.cleanUpGlobalEventManager); }
  // The check before && is needed because calling an empty std::function throws
  // std::bad_function_call. False therefore has two sources: no entry, or an entry that itself
  // returned false.
  bool presentWindow(kit::Window& window) override { return on.presentWindow && on.presentWindow(window); }
  // The answer depends on presence alone. Even an entry that only counts calls makes this true,
  // and so takes the fade away from the root view.
  bool fadeInMainWindow() override {
    if (!on.fadeInMainWindow) return false;
    on.fadeInMainWindow();
    return true;
  }
  bool isDeferringFullscreenPresentationHandoff() override { return ask(on.isDeferringFullscreenPresentationHandoff); }
  std::shared_ptr<kit::View> makeMainGridView() override { return ask(on.makeMainGridView); }
  void beginVisiblePacing() override { run(on.beginVisiblePacing); }
  void scheduleCalendarIconRefresh() override { run(on.scheduleCalendarIconRefresh); }
  bool isLaunchFlightPlaying() override { return ask(on.isLaunchFlightPlaying); }
  void tearDownLaunchFlight() override { run(on.tearDownLaunchFlight); }

  void installMenuPruneObservers() override { run(on.installMenuPruneObservers); }
  void pruneMenus() override { run(on.pruneMenus); }
  // `run` accepts only functions without arguments, so the check is written out. The pointer is
  // passed on without a null check, which leaves that to the entry.
  void raiseUpdateFrameworkWindow(kit::Window* window) override {
    if (on.raiseUpdateFrameworkWindow) on.raiseUpdateFrameworkWindow(window);
  }
  void handleWindowReadyToShow() override { run(on.handleWindowReadyToShow); }
  void checkInitialOnboarding() override { run(on.checkInitialOnboarding); }
  void openSettingsWindow() override { run(on.openSettingsWindow); }
  void closeSettingsWindow() override { run(on.closeSettingsWindow); }

  void endRenaming() override { run(on.endRenaming); }
  void exitDragDropMode() override { run(on.exitDragDropMode); }
  // With no entry the completion is neither called nor kept, and false is the answer. With one, it
  // is moved into the entry, which alone decides when it runs.
  bool beginTimedClose(kit::Window& window, bool launchpadExit, std::function<void()> completion) override {
    return on.beginTimedClose && on.beginTimedClose(window, launchpadExit, std::move(completion));
  }
  // As in fadeInMainWindow, true means only that an entry was there and has returned; the entry
  // has no way to refuse.
  bool closeWithoutAnimation(kit::Window& window) override {
    if (!on.closeWithoutAnimation) return false;
    on.closeWithoutAnimation(window);
    return true;
  }
  bool isGestureSessionOrLandingActive() override { return ask(on.isGestureSessionOrLandingActive); }
  bool isPresentedThroughPresentationOptions() override { return ask(on.isPresentedThroughPresentationOptions); }
  bool isDockLaunchPending() override { return ask(on.isDockLaunchPending); }
  void restoreLaunchMenuBar() override { run(on.restoreLaunchMenuBar); }
  std::optional<double> relaunchGraceEndsAtMediaTime() override { return ask(on.relaunchGraceEndsAtMediaTime); }
  // `app` is passed by reference, so an entry that wants it after the call has to copy it.
  bool activateApplication(const LaunchedApplication& app) override {
    return on.activateApplication && on.activateApplication(app);
  }

 private:
  // The entry runs in place and isn't copied first, so it must not assign to its own slot in `on`
  // while it runs: that would destroy the function being executed.
  static void run(const std::function<void()>& f) {
    if (f) f();
  }
  // R is deduced from the entry's type, and R{} is the value-initialised answer: false for bool,
  // 0.0 for double, a null shared_ptr, or an empty optional. A new result type must be
  // default-constructible to be used here.
  template <typename R>
  static R ask(const std::function<R()>& f) {
    return f ? f() : R{};
  }
};
