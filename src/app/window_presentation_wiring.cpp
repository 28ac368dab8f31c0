// The window presentation's place in the program: the gesture presenter takes the shell's closes
// and reused shows, the full-screen chrome follows every change of the launcher's visibility,
// and launches blank the program's menus while the launcher is presented full screen.

#include "app/app_delegate.h"
#include "app/dock_wiring.h"
#include "app/window_control.h"
#include "app/window_presentation_wiring.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "folders/folder_zoom_container_view.h"
#include "grid/paged_grid_view.h"
#include "grid/quick_look_panel.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/compact_window_height_animation.h"
#include "window/favorites_row_reveal.h"
#include "window/compact_window_height_controller.h"
#include "window/full_screen_presentation_controller.h"
#include "window/gesture_window_presenter.h"
#include "window/mission_control_monitor.h"
#include "dock/app_notification_manager.h"
#include "dock/launchpad_dock_controller.h"
#include "triggers/global_event_manager.h"
#include "window/window_alpha_animator.h"

namespace {

// Does nothing while there is no delegate, so the services below that use it can be called at any
// time without their own check.
template <typename F>
void withDelegate(F&& work) {
  if (AppDelegate* delegate = AppDelegate::shared()) work(*delegate);
}

// Searches depth first and returns the first grid met, testing a view before its children. A null
// view, such as a window without content, gives null.
PagedGridView* findGrid(kit::View* view) {
  if (!view) return nullptr;
  if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
  for (const kit::ViewPtr& child : view->subviews()) {
    if (PagedGridView* grid = findGrid(child.get())) return grid;
  }
  return nullptr;
}

// The grid reads the frozen and hidden content of a compact height change when it lays out.
void relayoutMainGrid() {
  // Looked up again on each call, so no pointer to a replaced window or grid is kept. Without
  // either, the call has no effect.
  kit::Window* window = PagedGridView::findMainWindow();
  PagedGridView* grid = window ? findGrid(window->contentView()) : nullptr;
  if (!grid) return;
  grid->setNeedsLayout();
  grid->update();
}

}  // namespace

// Fills the presenter's services on the first call and afterwards only returns it. Code that needs
// a working presenter should come through here, as GestureWindowPresenter::shared() alone does not
// install them. The plain static flag is not synchronised, so the first call must not race with
// another.
GestureWindowPresenter& wiredGesturePresenter() {
  static bool wired = false;
  GestureWindowPresenter& presenter = GestureWindowPresenter::shared();
  if (!wired) {
    // Set before the services are installed, so that a call back into this function during the
    // installation returns the presenter instead of starting over.
    wired = true;
    installGesturePresenterServices(presenter, wiredFullScreenPresentation());
    // Landings of the window's alpha run on the animator's thread; without it they stay here.
    presenter.setAlphaAnimator(&WindowAlphaAnimator::shared());
  }
  return presenter;
}

// The presenter starts and stops this monitor, and the monitor asks the presenter whether a
// gesture is tracking. The lambdas look up the other side only when called, so neither has to be
// wired before the other.
MissionControlMonitor& wiredMissionControlMonitor() {
  static bool wired = false;
  MissionControlMonitor& monitor = MissionControlMonitor::shared();
  if (!wired) {
    wired = true;
    MissionControlMonitor::Services& m = monitor.services();
    m.delegateExists = [] { return AppDelegate::shared() != nullptr; };
    m.quitOnWindowClose = [] { return SettingsManager::shared().quitOnWindowClose(); };
    m.isGestureTracking = [] { return wiredGesturePresenter().isTracking(); };
    m.quitAfterMissionControl = [] { WindowControl::shared().quitAfterMissionControl(); };
    m.closeWindowAndQuit = [](bool launchpadExit) { WindowControl::shared().closeWindowAndQuit(launchpadExit); };
    m.closeMainWindow = [](bool launchpadExit) { WindowControl::shared().closeMainWindow(launchpadExit); };
    m.log = [](const QString& line) { LogManager::shared().log(line); };
  }
  return monitor;
}

// Wiring the presenter calls this function, while this controller asks the presenter about a
// deferred handoff. That question sits in a lambda, so wiring does not run in a circle.
FullScreenPresentationController& wiredFullScreenPresentation() {
  static bool wired = false;
  FullScreenPresentationController& controller = FullScreenPresentationController::shared();
  if (!wired) {
    wired = true;
    FullScreenPresentationController::Services& f = controller.services();
    f.showsDockIcon = [] { return SettingsManager::shared().showsDockIcon(); };
    f.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
    f.isDeferringFullscreenPresentationHandoff = [] { return wiredGesturePresenter().isDeferringFullscreenPresentationHandoff(); };
  }
  return controller;
}

// `fullScreen` is captured by reference and must outlive the presenter's use of these services.
// The other objects are looked up through their accessors on each call, so installing the services
// does not create them.
void installGesturePresenterServices(GestureWindowPresenter& presenter, FullScreenPresentationController& fullScreen) {
  GesturePresenterServices& s = presenter.services();
  s.delegateExists = [] { return AppDelegate::shared() != nullptr; };
  s.configureMainWindowForPresentation = [](kit::Window& w) {
    withDelegate([&](AppDelegate& d) { d.configureMainWindowForPresentation(w); });
  };
  s.showMainWindow = [] { withDelegate([](AppDelegate& d) { d.showMainWindow(); }); };
  s.mainWindowDidHide = [] { withDelegate([](AppDelegate& d) { d.mainWindowDidHide(); }); };
  s.prepareReusedWindow = [](kit::Window& w, double delay) {
    withDelegate([&](AppDelegate& d) { d.prepareReusedWindow(w, delay); });
  };
  // WindowControl's delayed clean-up after a hide reads this state through `hasVisibleWindow` and
  // leaves the search text alone while it is true.
  s.markWindowVisible = [] { withDelegate([](AppDelegate& d) { d.setHasVisibleWindow(true); }); };
  // A landing ends like the plain fade: the window is ordered out with its alpha back at 1, the
  // close flag is cleared, a waiting launched application comes forward and the clean-up is
  // queued.
  s.finishWindowHide = [](kit::Window& w) { WindowControl::shared().finishWindowHide(w); };
  // The clean-up alone, for a hide that does not end in finishWindowHide. `generation` must equal
  // the settings' current hiddenWindowCleanupGeneration when the queued work runs, or it does
  // nothing.
  s.scheduleHiddenWindowCleanup = [](int generation, kit::Window& w) {
    WindowControl::shared().scheduleHiddenWindowCleanup(generation, w);
  };
  s.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  s.shouldReopenFolderOnNewWindow = [] { return AppManager::shared().shouldReopenFolderOnNewWindow(); };
  s.reopenFolderForNewWindow = [] { AppManager::shared().reopenFolderForNewWindow(); };
  s.endRenaming = [] { AppManager::shared().endRenaming(); };
  s.exitDragDropMode = [] { GlobalEventManager::shared().exitDragDropMode(); };
  s.closeQuickLook = [] { closeQuickLookPanel(); };
  // The content's zoom leaves an opening folder's zoom container to zoom with it.
  s.isFolderZoomContainer = [](const kit::View& view) {
    return dynamic_cast<const FolderZoomContainerView*>(&view) != nullptr;
  };
  s.refreshFullScreenPresentation = [&fullScreen] { fullScreen.refresh(); };
  s.usesMenuBarAlpha = [&fullScreen] { return fullScreen.usesMenuBarAlpha(); };
  s.refreshLaunchpadDock = [] { launchpadDockController().refresh(); };
  s.handDockBack = [](const QString& reason) { launchpadDockController().handDockBack(reason); };
  s.updateBadgePolling = [] { appNotificationManager().updatePolling(); };
  // Going through the wired accessor guarantees that the monitor has its services before it
  // starts.
  s.startMissionControlWatcher = [] { wiredMissionControlMonitor().start(); };
  s.stopMissionControlWatcher = [] { wiredMissionControlMonitor().stop(); };
  s.log = [](const QString& line) { LogManager::shared().log(line); };
}

// Each call adds another connection to the settings signal, so a second call would make every
// request refresh twice.
void installWindowPresentationWiring() {
  // A function rather than a reference, so the presenter is created and wired at its first real
  // use, not here.
  const auto presenter = []() -> GestureWindowPresenter& { return wiredGesturePresenter(); };
  // The direct connection refreshes inside the emit, so the presentation is up to date before the
  // code that requested it continues.
  QObject::connect(&SettingsManager::shared(), &SettingsManager::fullScreenPresentationRefreshRequested,
                   &SettingsManager::shared(), [] { wiredFullScreenPresentation().refresh(); }, Qt::DirectConnection);

  CompactWindowHeightAnimation::shared().observe(relayoutMainGrid);
  // The favourites row's reveal moves the row and the grid; a gesture ends it at its target.
  FavoritesRowReveal& reveal = FavoritesRowReveal::shared();
  reveal.observe(relayoutMainGrid);
  // Every presenter state other than idle counts as a gesture here.
  reveal.isGestureActive = [presenter] { return !presenter().isIdle(); };
  // Made now so that the height changes' corner radius follows the settings from the start.
  CompactWindowHeightController::shared();
}
