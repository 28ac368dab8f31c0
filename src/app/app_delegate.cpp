/*
 * Sends Dock clicks, the Dock tile's notification and reopen requests through one toggle, which
 * closes a visible main window or queues a show. A show first takes the creation flag, then
 * focuses a visible window, queues the presentation of a hidden one, or queues the building of a
 * new one; whichever route runs also clears the flag. Work queued through later() runs on the main
 * queue and is dropped once the delegate is gone. Shows and hides both end in
 * updateVisibilityHooks, which looks at the real windows rather than at hasVisibleWindow_.
 */
#include "app/app_delegate.h"

#include "onboarding/app_icon_store.h"
#include "app/launch_presentation_gate.h"
#include "app/main_window_root_view.h"
#include "app/shell_menus_and_windows.h"
#include "app/shell_services.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/backend.h"
#include "kit/distributed_notification_center.h"
#include "kit/window.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settings/window_fade_state.h"
#include "window/compact_window_frame.h"
#include "window/main_window_configuration.h"
#include "window/main_window_lookup.h"

#include <cmath>

namespace {

// Not owning: the constructor sets it, both launch callbacks set it again, and the destructor
// clears it.
AppDelegate* sharedDelegate = nullptr;

constexpr double kCreationRetryDelay = 0.15;
// A request that keeps finding another creation under way gives up waiting after 20 tries (3 s).
constexpr int kMaxCreationRetries = 20;
constexpr double kOnboardingSecondCheck = 0.75;
constexpr double kShownFrameCheckDelay = 0.05;
constexpr double kSearchCaretDelay = 0.01;

// A byte count as the platform's memory-style formatter writes it ("16 GB", "7.8 GB").
QString memoryText(quint64 bytes) {
  // Steps of 1024, rounded to one decimal that is dropped when it is zero: 1536 bytes become 1.5
  // and "1.5 KB", while 17179869184 bytes pass three divisions to 16.0 and "16 GB". Units end at
  // TB, so larger counts stay in TB with a bigger number. Below 1024 the exact count is printed,
  // zero included.
  static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  if (unit == 0) return QStringLiteral("%1 bytes").arg(bytes);
  const double rounded = std::round(value * 10.0) / 10.0;
  const QString number = rounded == std::floor(rounded) ? QString::number(static_cast<qint64>(rounded))
                                                        : QString::number(rounded, 'f', 1);
  return number + u' ' + QLatin1String(units[unit]);
}

// Every main window joins the active space and stays out of full-screen tiling and window cycling.
quint32 mainWindowCollectionBehavior(quint32 current) {
  using namespace kit::CollectionBehavior;
  // Only the named bits change; whatever else the window already had is kept. Managed, transient
  // and stationary are alternatives to one another, so the first two are cleared before stationary
  // is set.
  quint32 b = current & ~(fullScreenPrimary | fullScreenAuxiliary);
  b |= moveToActiveSpace;
  b &= ~(managed | transient);
  return b | stationary;
}

}  // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

// The queue is concurrent, so only barrier blocks exclude one another on it. Code that touches
// isCreatingWindow_ must therefore run inside a barrier, not in a plain block.
AppDelegate::AppDelegate(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      windowCreationQueue_(QStringLiteral("com.fernhollow.windowCreation"), kit::DispatchQueue::Kind::Concurrent) {
  sharedDelegate = this;
}

AppDelegate::~AppDelegate() {
  // Clears the pointer only while it still names this object, so destroying an older delegate
  // cannot wipe out a newer one.
  if (sharedDelegate == this) sharedDelegate = nullptr;
}

void AppDelegate::log(const QString& line) const {
  if (deps_.log) deps_.log(line);
}

// Runs work on the main queue, never inline: even a delay of zero waits for a later turn. The
// closure holds only a weak reference to alive_, which dies with the delegate, so work that
// captured `this` is skipped instead of reaching a destroyed object. The test holds because the
// delegate lives on the main thread, where the work runs too.
template <typename F>
void AppDelegate::later(double seconds, F work) {
  std::weak_ptr<bool> alive = alive_;
  auto guarded = [alive, work = std::move(work)]() mutable {
    if (!alive.expired()) work();
  };
  if (seconds <= 0) kit::mainQueue().async(std::move(guarded));
  else kit::mainQueue().after(seconds, std::move(guarded));
}

// --- Launch ----------------------------------------------------------------------------------------

void AppDelegate::applicationWillFinishLaunching() {
  sharedDelegate = this;
  // A registered default is only a fallback, so a value the user has stored still wins. False
  // keeps the platform from adding its own full-screen menu item.
  kit::standardUserDefaults().registerDefaults({{QStringLiteral("NSFullScreenMenuItemEverywhere"), false}});
  deps_.menus.installMenuPruneObservers();
  // createMainWindow posts this once a new window has its content. The observer is in place before
  // launch finishes, so the first window is covered too.
  kit::notificationCenter().addObserver(QStringLiteral("TilefoldWindowReadyToShow"),
                                        [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
                                          if (!alive.expired()) deps_.menus.handleWindowReadyToShow();
                                        });
}

void AppDelegate::applicationDidFinishLaunching() {
  sharedDelegate = this;
  ShellServices& services = deps_.services;
  ShellMenusAndWindows& menus = deps_.menus;
  services.createGestureWindowPresenter();
  services.applyRelaunchGrace();
  deps_.settings.prepareWallpaperSnapshotsIfNeeded();
  deps_.settings.primeCustomPictureImage();

  const kit::SystemInfo system = kit::backend().systemInfo();
  log(QStringLiteral("LAUNCH: Tilefold starting (%1 %2), CPUs=%3, RAM=%4")
          .arg(system.platformName, system.platformVersion)
          .arg(system.processorCount)
          .arg(memoryText(system.memorySize)));
  log(QStringLiteral("LAUNCH: Applying analytics preference"));
  deps_.analytics.applyAnalyticsPreference();
  log(QStringLiteral("LAUNCH: Analytics preference applied"));
  log(QStringLiteral("LAUNCH: Initializing GlobalEventManager..."));
  services.initializeGlobalEventManager();
  log(QStringLiteral("LAUNCH: GlobalEventManager initialized"));
  log(QStringLiteral("LAUNCH: Base initialization complete, applying app visibility"));
  deps_.control.applyAppVisibility();
  log(QStringLiteral("LAUNCH: App visibility applied"));

  services.startFullScreenPresentation();
  services.startLaunchpadDock();
  services.startDockClickMonitor();
  services.startObservingMainWindowForMissionControl();
  services.startCalendarIcon();
  services.syncAppStoreProgress();
  services.startPinchIfEnabled();
  services.performAutomaticBackupIfNeeded();
  services.startLaunchStats();
  services.startFavoritesStore();

  // The observers last for the whole run; their tokens are dropped.
  auto& center = kit::notificationCenter();
  // The handlers outlive nothing they use: a delegate that is gone makes them do nothing.
  const auto guarded = [alive = std::weak_ptr<bool>(alive_)](auto handler) {
    return [alive, handler](const kit::Notification& n) {
      if (!alive.expired()) handler(n);
    };
  };
  // The distributed centre is optional; without it the tile toggle and the reopen request from a
  // second start are simply not heard, and the rest of the launch goes on.
  if (deps_.distributed) {
    deps_.distributed->addObserver(DockTileShortcutController::toggleNotificationName,
                                   guarded([this](const kit::Notification&) { handleDockTileToggle(); }));
    deps_.distributed->addObserver(kReopenNotification, guarded([this](const kit::Notification&) {
                                     applicationShouldHandleReopen(hasVisibleWindow_);
                                   }));
  }
  center.addObserver(kit::AppNotification::workspaceDidActivateApplication,
                     guarded([this](const kit::Notification& n) { handleWorkspaceActivation(n.userInfo); }));
  center.addObserver(launchHoldEndedByClickNotification,
                     guarded([this](const kit::Notification&) { handleLaunchHoldEndedByClick(); }));
  // These handlers capture menus or services by reference rather than `this`, but still go through
  // the guard, because both are reached through the delegate's dependencies.
  center.addObserver(kit::WindowNotification::didBecomeKey, guarded([&menus](const kit::Notification& n) {
                       menus.raiseUpdateFrameworkWindow(n.object.value<kit::Window*>());
                     }));
  center.addObserver(kit::AppNotification::didBecomeActive,
                     guarded([&services](const kit::Notification&) { services.restartPinchOnActivation(); }));
  center.addObserver(anonymousUsageDataSettingChangedNotification,
                     guarded([this](const kit::Notification&) { deps_.analytics.applyAnalyticsPreference(); }));

  // The first check is queued so that it runs after this method has returned and the remaining
  // observers are registered; the second repeats the same call 0.75 s later.
  later(0, [&menus] { menus.checkInitialOnboarding(); });
  later(kOnboardingSecondCheck, [&menus] { menus.checkInitialOnboarding(); });
  center.addObserver(QStringLiteral("TilefoldWindowShown"),
                     guarded([this](const kit::Notification&) { handleWindowShown(); }));
  menus.pruneMenus();
  center.addObserver(QStringLiteral("OpenAppSettings"),
                     guarded([&menus](const kit::Notification&) { menus.openSettingsWindow(); }));
}

// The visibility argument is ignored: toggleMainWindow looks for a visible window itself, so a
// stale flag cannot turn a hide into a show. Returning false tells the platform not to do its own
// reopen handling on top of the toggle.
bool AppDelegate::applicationShouldHandleReopen(bool) {
  toggleMainWindow(QStringLiteral("Dock icon"));
  return false;
}

void AppDelegate::handleDockTileToggle() { toggleMainWindow(QStringLiteral("Launchpad-style Dock tile")); }

void AppDelegate::handleWorkspaceActivation(const QVariantMap& userInfo) {
  std::optional<kit::RunningApplication> app;
  // Without a pid or an application name the optional stays empty, and the window control is told
  // of an activation by an unknown application. If just one of the keys is there, the absent
  // fields become an empty string or 0.
  if (userInfo.contains(QStringLiteral("pid")) || userInfo.contains(QStringLiteral("application"))) {
    app = kit::RunningApplication{userInfo.value(QStringLiteral("application")).toString(),
                                  userInfo.value(QStringLiteral("bundleIdentifier")).toString(),
                                  userInfo.value(QStringLiteral("pid")).toLongLong()};
  }
  deps_.control.hideOnOtherAppActivation(app);
}

void AppDelegate::handleLaunchHoldEndedByClick() {
  const auto front = kit::application().frontmostApplication();
  // Nothing is hidden when no application is in front or when this program is. Otherwise the front
  // application is handled as though it had just been activated, through the same call as
  // handleWorkspaceActivation.
  if (!front || front->processIdentifier == kit::application().currentApplication().processIdentifier) return;
  deps_.control.hideOnOtherAppActivation(front);
}

void AppDelegate::handleWindowShown() {
  // The frame is checked 0.05 s after the show, while the hooks run at once because they depend on
  // visibility and not on the frame.
  later(kShownFrameCheckDelay, [this] { checkShownWindowFrame(); });
  updateVisibilityHooks();
}

// --- Termination --------------------------------------------------------------------------------------

kit::TerminateReply AppDelegate::applicationShouldTerminate() {
  // A positive delay means the full-screen presentation needs time to wind down. Answering `later`
  // obliges the program to send a reply, or the quit would hang, so the reply goes straight to the
  // main queue without the alive_ guard and captures nothing from the delegate.
  const double delay = deps_.services.prepareFullScreenForTermination();
  if (!(delay > 0)) return kit::TerminateReply::now;
  kit::mainQueue().after(delay, [] { kit::application().replyToApplicationShouldTerminate(true); });
  return kit::TerminateReply::later;
}

// Also reached outside a normal quit: the shutdown steps of AppRelaunch call it on the
// application's delegate before the process exits, so whatever must be undone at the end belongs
// here.
void AppDelegate::applicationWillTerminate() {
  deps_.services.shutdownLaunchpadDock();
  deps_.services.shutdownFullScreenPresentation();
  deps_.services.cleanUpGlobalEventManager();
}

// --- Showing and toggling ---------------------------------------------------------------------------------

void AppDelegate::toggleMainWindow(const QString& source) {
  // Asks for an actual visible window instead of trusting hasVisibleWindow_, which is already true
  // while a hidden window is still waiting to be presented.
  if (findVisibleMainWindow()) {
    log(source + QStringLiteral(" – Tilefold visible → hide via smooth close"));
    deps_.control.closeMainWindow(false);
    return;
  }
  log(source + QStringLiteral(" – Tilefold hidden → show/create window"));
  later(0, [this] { showMainWindow(); });
}

// Call only from inside a barrier block, since the test and the set must not be separated. True
// means the caller now holds the flag and must go on to a path that ends in
// resetWindowCreationFlag; false leaves the state as it was.
bool AppDelegate::beginWindowCreation() {
  if (isCreatingWindow_) {
    log(QStringLiteral("Window creation already in progress (beginWindowCreation returned false)"));
    return false;
  }
  isCreatingWindow_ = true;
  return true;
}

// The synchronous barrier waits for a reset already queued, so the answer includes it. Calling
// this from a block on the same queue would deadlock, which is why beginWindowCreation reads the
// member directly.
bool AppDelegate::isCreatingWindow() {
  bool value = false;
  windowCreationQueue_.syncBarrier([&] { value = isCreatingWindow_; });
  return value;
}

void AppDelegate::showMainWindow() {
  if (deps_.settings.showDynamicCalendarIcon()) deps_.services.scheduleCalendarIconRefresh();
  openNewWindow();
}

void AppDelegate::openNewWindow() {
  // The flag can stay set across main-queue turns, because a new window is built in a later one. A
  // second request in that gap must not build another window, so it waits and tries again.
  bool began = false;
  windowCreationQueue_.syncBarrier([&] { began = beginWindowCreation(); });
  if (began) {
    createOrReuseMainWindow();
    return;
  }
  log(QStringLiteral("Window creation already in progress, queuing retry in 150ms"));
  later(kCreationRetryDelay, [this] { retryWindowCreation(1); });
}

// The retry tests the flag again: proceeding while another creation holds it could build two
// windows at once. After 20 tries the request proceeds, so a flag that was never reset cannot
// lock the launcher out for good.
void AppDelegate::retryWindowCreation(int attempt) {
  // openNewWindow schedules attempt 1, and each failure schedules the next, so attempt 20 falls at
  // 20 × 0.15 = 3 s. That one goes on even without the flag; the creation path it enters clears
  // the flag as usual.
  bool began = false;
  windowCreationQueue_.syncBarrier([&] { began = beginWindowCreation(); });
  if (!began && attempt < kMaxCreationRetries) {
    log(QStringLiteral("Window creation still in progress, retry %1 of %2 in 150ms").arg(attempt + 1).arg(kMaxCreationRetries));
    later(kCreationRetryDelay, [this, attempt] { retryWindowCreation(attempt + 1); });
    return;
  }
  if (!began) log(QStringLiteral("Window creation still in progress after 3 s, proceeding anyway"));
  createOrReuseMainWindow();
}

void AppDelegate::resetWindowCreationFlag() {
  // Does not block the main thread. Barriers run in the order they were queued, so a later
  // beginWindowCreation already sees the cleared flag.
  windowCreationQueue_.asyncBarrier([this] { isCreatingWindow_ = false; });
}

// Meant to be repeated after any change of visibility. The Mission Control watcher runs only while
// a main window is really visible, so calling this before a queued presentation stops it, and the
// call that follows the show starts it again.
void AppDelegate::updateVisibilityHooks() {
  ShellServices& services = deps_.services;
  services.refreshFullScreenPresentation();
  services.refreshLaunchpadDock();
  if (shared() && findVisibleMainWindow()) services.startMissionControlWatcher();
  else services.stopMissionControlWatcher();
  services.updateBadgePolling();
}

// The flag is cleared before the hooks run. A launch flight still playing is left alone; otherwise
// its remains are torn down here.
void AppDelegate::mainWindowDidHide() {
  hasVisibleWindow_ = false;
  if (!deps_.services.isLaunchFlightPlaying()) deps_.services.tearDownLaunchFlight();
  updateVisibilityHooks();
}

std::optional<kit::ScreenInfo> AppDelegate::openingScreen() const {
  // If the mouse is on no known screen, the main display stands in, so the result is empty only
  // when there is no main display either.
  auto screen = deps_.settings.tilefoldOpeningScreenPreference() == TilefoldOpeningScreenPreference::mainScreen
                    ? mainDisplayScreen()
                    : activeScreenUnderMouse();
  if (!screen) screen = mainDisplayScreen();
  return screen;
}

QRectF AppDelegate::compactFrame(const kit::ScreenInfo& screen, QSizeF current) const {
  // A headless compact window passes on only its width; otherwise width and height both count,
  // through the full-frame variant.
  if (compactWindowIsHeadless(deps_.settings, deps_.catalogue)) {
    return CompactModeWindowFramePersistence::restoredFrame(screen, screen.visibleFrame, current.width());
  }
  return CompactModeWindowFramePersistence::restoredFullFrame(screen, screen.visibleFrame, current.width(),
                                                              current.height());
}

void AppDelegate::applyFrameIfDifferent(kit::Window& window, const QRectF& frame) {
  // Skips needless moves and redraws. QRectF compares approximately, so a tiny rounding difference
  // does not count as a change.
  if (window.frame() != frame) window.setFrame(frame, true);
}

void AppDelegate::checkShownWindowFrame() {
  // While the full-screen handoff is deferred the frame is left untouched. The window may also
  // have been hidden since this check was scheduled, hence the null test.
  if (deps_.services.isDeferringFullscreenPresentationHandoff()) return;
  const bool compact = deps_.settings.compactMode();
  kit::Window* window = findVisibleMainWindow();
  if (!window) return;
  const auto screen = openingScreen();
  if (!screen) return;
  applyFrameIfDifferent(*window, compact ? compactFrame(*screen, window->frame().size()) : fullScreenWindowFrame(*screen));
}

void AppDelegate::refreshCatalogue() {
  // The policy is good for one refresh: it is read first and then put back to fullReload, so a
  // cachedOnly left by one show cannot suppress the disk reload of a later refresh.
  const bool skipDiskReload = windowRefreshPolicy_ == WindowRefreshPolicy::cachedOnly;
  windowRefreshPolicy_ = WindowRefreshPolicy::fullReload;
  deps_.settings.requestAppsRefresh(skipDiskReload, false);
}

void AppDelegate::createOrReuseMainWindow() {
  log(QStringLiteral("Creating new Tilefold window"));
  deps_.control.applyAppVisibility();
  ++deps_.settings.hiddenWindowCleanupGeneration;
  // A fade-out still requested from an earlier hide would act on the window about to appear. The
  // paths that present in a later turn clear it again, since it may have been set in between.
  if (deps_.fade.shouldFadeOut()) deps_.fade.setShouldFadeOut(false);
  log(QStringLiteral("Preemptive shouldFadeOut reset for new window creation"));

  const auto windows = kit::application().windows();
  log(QStringLiteral("All windows count: %1").arg(windows.size()));
  for (size_t i = 0; i < windows.size(); ++i) {
    const kit::Window* w = windows[i];
    log(QStringLiteral("Window %1: title='%2', visible=%3, level=%4")
            .arg(i)
            .arg(w->title(), w->isVisible() ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(w->level()));
  }
  std::vector<kit::Window*> visible;
  for (kit::Window* w : windows) {
    if (isMainWindow(*w) && w->isVisible()) visible.push_back(w);
  }

  if (!visible.empty()) {
    // The first visible window in the application's order stays and the others are closed: with
    // three, index 0 is kept and 1 and 2 go.
    kit::Window* kept = visible.front();
    if (visible.size() >= 2) {
      log(QStringLiteral("Multiple Tilefold windows detected (%1) -> closing extras").arg(visible.size()));
      for (size_t i = 1; i < visible.size(); ++i) {
        log(QStringLiteral("Closing extra Tilefold window: ") + visible[i]->description());
        visible[i]->close();
      }
    }
    log(QStringLiteral("Focusing existing Tilefold window"));
    const bool compact = deps_.settings.compactMode();
    kept->setCollectionBehavior(mainWindowCollectionBehavior(kept->collectionBehavior()));
    kept->setLevel(compact ? kit::WindowLevel::floating : kit::WindowLevel::normal);
    if (const auto screen = openingScreen()) {
      if (compact) {
        applyFrameIfDifferent(*kept, compactFrame(*screen, kept->frame().size()));
      } else {
        applyFrameIfDifferent(*kept, fullScreenWindowFrame(*screen));
      }
    }
    kept->makeKeyAndOrderFront();
    kit::application().activate(true);
    // scheduleRefocus stores only a weak pointer, so the two delayed attempts do not prolong the
    // window's life. The attempt at 0.32 s does nothing if a visible window has the keyboard by
    // then.
    auto strongKept = kept->shared_from_this();
    scheduleRefocus(strongKept, compact, 0.12, false);
    scheduleRefocus(strongKept, compact, 0.32, false);
    deps_.services.beginVisiblePacing();
    hasVisibleWindow_ = true;
    updateVisibilityHooks();
    windowRefreshPolicy_ = WindowRefreshPolicy::cachedOnly;
    resetWindowCreationFlag();
    return;
  }

  if (kit::Window* hidden = findHiddenMainWindow()) {
    log(QStringLiteral("Reusing hidden Tilefold window: ") + hidden->description());
    // Held weakly across the turn: if the window is destroyed first, nothing is presented.
    std::weak_ptr<kit::Window> weak = hidden->shared_from_this();
    later(0, [this, weak] {
      if (auto w = weak.lock()) presentReusedMainWindow(w);
    });
    // Set ahead of the queued presentation, so for one turn it says visible while the window is
    // still hidden. The hooks run again from the TilefoldWindowShown handler once
    // presentReusedMainWindow has shown it.
    hasVisibleWindow_ = true;
    updateVisibilityHooks();
    windowRefreshPolicy_ = WindowRefreshPolicy::cachedOnly;
    resetWindowCreationFlag();
    return;
  }

  log(QStringLiteral("Proceeding to create new Tilefold window"));
  // Cached data is used only when both applications and pages exist; a catalogue with applications
  // but no pages still gets the full reload. The policy chosen here is consumed by
  // refreshCatalogue in createMainWindow.
  if (deps_.catalogue && !deps_.catalogue->apps().isEmpty() && !deps_.catalogue->pages().isEmpty()) {
    windowRefreshPolicy_ = WindowRefreshPolicy::cachedOnly;
    log(QStringLiteral("Dock click: Rebuilding app grid from cached data"));
    deps_.catalogue->repaginateOnMain();
  } else {
    windowRefreshPolicy_ = WindowRefreshPolicy::fullReload;
    log(QStringLiteral("Dock click: Cached grid unavailable, will perform full refresh on appear"));
  }
  // The creation flag is deliberately still set on this route. createMainWindow clears it at its
  // end, so requests arriving before then keep retrying.
  later(0, [this] { createMainWindow(); });
  log(QStringLiteral("New Tilefold window created and shown"));
}

void AppDelegate::prepareReusedWindow(kit::Window& window, double delay) {
  scheduleRefocus(window.shared_from_this(), deps_.settings.compactMode(), delay, true);
}

void AppDelegate::configureMainWindowForPresentation(kit::Window& window) {
  // Level, behaviour and shadow are applied even when no screen is found; only the frame is
  // skipped. The shadow belongs to the compact window alone.
  const bool compact = deps_.settings.compactMode();
  window.setCollectionBehavior(mainWindowCollectionBehavior(window.collectionBehavior()));
  window.setLevel(compact ? kit::WindowLevel::floating : kit::WindowLevel::normal);
  window.setHasShadow(compact);
  const auto screen = openingScreen();
  if (!screen) return;
  if (compact) {
    applyFrameIfDifferent(window, compactFrame(*screen, window.frame().size()));
  } else {
    applyFrameIfDifferent(window, fullScreenWindowFrame(*screen));
  }
}

void AppDelegate::presentReusedMainWindow(const std::shared_ptr<kit::Window>& window) {
  // When the presenter accepts the window, the plain presentation below is skipped entirely. When
  // it declines, the window is still shown by the steps that follow.
  if (deps_.settings.compactMode() || deps_.settings.launchAnimationStyle() == LaunchAnimationStyle::launchpadEntrance) {
    if (deps_.services.presentWindow(*window)) return;
  }
  // Done before the window is ordered front, so the folder is rebuilt out of sight.
  if (deps_.catalogue && deps_.catalogue->shouldReopenFolderOnNewWindow()) {
    log(QStringLiteral("Folder refresh needed → performing while window is hidden"));
    deps_.catalogue->reopenFolderForNewWindow();
  }
  // Ordering a window front does not change its opacity, so one left transparent would come back
  // invisible without this.
  window->setAlphaValue(1.0);
  configureMainWindowForPresentation(*window);
  window->makeKeyAndOrderFront();
  kit::application().activate(true);
  const bool compact = deps_.settings.compactMode();
  scheduleRefocus(window, compact, 0.12, true);
  scheduleRefocus(window, compact, 0.32, true);
  if (deps_.fade.shouldFadeOut()) deps_.fade.setShouldFadeOut(false);
  kit::notificationCenter().post(QStringLiteral("TilefoldWindowShown"));
}

void AppDelegate::createMainWindow() {
  const bool compact = deps_.settings.compactMode();
  auto screen = openingScreen();
  // Used only without an opening screen: the main screen's frame if there is one, else 800 × 600.
  // The visible frame then equals the whole frame, as no separate value is known.
  QRectF fallback(0, 0, 800, 600);
  if (const auto main = kit::backend().screens().mainScreen()) fallback = main->frame;
  const QRectF screenFrame = screen ? screen->frame : fallback;
  const QRectF visibleFrame = screen ? screen->visibleFrame : fallback;

  QRectF content;
  if (compact) {
    if (compactWindowIsHeadless(deps_.settings, deps_.catalogue)) {
      const auto collapsed = CompactModeWindowFramePersistence::loadCollapsedVisibleFrame();
      content = CompactModeWindowFramePersistence::restoredFrame(screen, visibleFrame,
                                                                 collapsed ? collapsed->width() : kCompactDefaultWidth);
    } else {
      const auto saved = CompactModeWindowFramePersistence::loadFrame();
      content = CompactModeWindowFramePersistence::restoredFullFrame(
          screen, visibleFrame, saved ? saved->width() : kCompactDefaultWidth,
          saved ? saved->height() : kCompactDefaultHeight);
    }
  } else {
    // Starts with the whole screen frame; the step queued after the show corrects it for the
    // screen the window really landed on.
    content = screenFrame;
  }

  using namespace kit::WindowStyle;
  const kit::StyleMask style = compact ? (titled | closable | miniaturizable | resizable | fullSizeContentView)
                                       : fullSizeContentView;
  auto window = kit::Window::create(content, style);
  window->setIdentifier(kMainWindowIdentifier);
  window->setTitle(kMainWindowTitle);
  // Ownership lies with shared_ptr, so closing must not release the window by itself; the delayed
  // blocks depend on their weak pointers staying accurate.
  window->setReleasedWhenClosed(false);
  window->setCanHide(true);
  window->setLevel(compact ? kit::WindowLevel::floating : kit::WindowLevel::normal);
  window->setCollectionBehavior(mainWindowCollectionBehavior(window->collectionBehavior()));
  // Both settings are needed for see-through areas: an opaque window with a clear background, or
  // the reverse, would not let what lies behind show through.
  window->setOpaque(false);
  window->setBackgroundColor(Qt::transparent);

  auto root = std::make_shared<MainWindowRootView>(compact, deps_.settings, deps_.fade, deps_.gate, deps_.control,
                                                   deps_.services, deps_.menus, deps_.catalogue, deps_.presentation);
  // The grid may be absent, in which case the root view is installed without one.
  if (kit::ViewPtr grid = deps_.services.makeMainGridView()) root->setGridView(std::move(grid));
  window->setContentView(root);
  window->makeKeyAndOrderFront();
  kit::application().activate(true);

  if (compact) {
    scheduleRefocus(window, true, 0.12, false);
    scheduleRefocus(window, true, 0.32, false);
    // refocus returns early when the new window already has the keyboard and then never reaches
    // the search field, so the field is asked for separately, between the two attempts.
    later(0.18, [this] { requestSearchFieldRefocus(); });
  } else {
    std::weak_ptr<kit::Window> weak = window;
    // Waits a turn so that the window can report its screen. The frame is set only if the
    // full-screen frame differs from the bare screen frame used at creation and the window does
    // not have it yet.
    later(0, [weak] {
      auto w = weak.lock();
      if (!w) return;
      if (const auto s = w->screen()) {
        const QRectF f = fullScreenWindowFrame(*s);
        if (f != s->frame && w->frame() != f) w->setFrame(f, true);
      }
    });
  }
  deps_.menus.pruneMenus();
  AppIconStore::shared().applyChosenIcon(kit::standardUserDefaults(), kit::backend().mainBundle());
  if (deps_.dockTile) deps_.dockTile->syncHelperIcon();
  if (deps_.fade.shouldFadeOut()) deps_.fade.setShouldFadeOut(false);
  // Comes after the content view is installed, and uses up the refresh policy chosen before this
  // method was queued.
  refreshCatalogue();
  deps_.control.applyAppVisibility();
  kit::notificationCenter().post(QStringLiteral("TilefoldWindowReadyToShow"));
  deps_.services.beginVisiblePacing();
  hasVisibleWindow_ = true;
  // This path posts TilefoldWindowReadyToShow, not TilefoldWindowShown, so handleWindowShown is
  // not triggered from here and the hooks must be called directly.
  updateVisibilityHooks();
  resetWindowCreationFlag();
}

void AppDelegate::scheduleRefocus(const std::shared_ptr<kit::Window>& window, bool refocusesSearch, double delay,
                                  bool onlyIfVisible) {
  std::weak_ptr<kit::Window> weak = window;
  later(delay, [this, weak, refocusesSearch, onlyIfVisible] {
    auto w = weak.lock();
    if (!w || (onlyIfVisible && !w->isVisible())) return;
    refocus(*w, refocusesSearch);
  });
}

void AppDelegate::refocus(kit::Window& window, bool refocusesSearch) {
  kit::Window* key = kit::application().keyWindow();
  // Leaves the keyboard alone if this window has it or if another visible window does, so a
  // settings window opened within the delay is not pushed aside. A key window that is hidden does
  // not count.
  if (key == &window || (key && key->isVisible())) return;
  deps_.control.applyAppVisibility();
  kit::application().activate(true);
  window.makeKeyAndOrderFront();
  // Brings the window forward even if the activation has not taken effect yet, when an ordinary
  // ordering could leave it behind another application's windows.
  window.orderFrontRegardless();
  if (refocusesSearch) requestSearchFieldRefocus();
}

void AppDelegate::requestSearchFieldRefocus() {
  // Focus is requested first and the caret hidden 0.01 s later, because gaining focus is what
  // would make the caret appear.
  kit::notificationCenter().post(QStringLiteral("RefocusSearchField"));
  later(kSearchCaretDelay, [] { kit::notificationCenter().post(QStringLiteral("HideSearchCaret")); });
}
