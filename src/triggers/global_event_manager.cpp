/*
 * Local event monitors feed scroll and key events of the launcher window to handleScroll and
 * handleKeyDown, which return the event to let it travel on or nothing to consume it. A scroll is
 * tried against the bars and list presentations first, then the paging engine, and what is left
 * goes to the wheel or gesture rules, which queue one page step as a notification. Settings, pages
 * and folder state are asked through the hooks at the time of use rather than stored. Closures
 * that use the manager later hold alive_ weakly and test it first, since they may run after its
 * destruction.
 */
#include "triggers/global_event_manager.h"

#include "diagnostics/log_manager.h"
#include "grid/grid_notifications.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/window.h"

#include <QtMath>
#include <algorithm>

namespace {

template <typename R>
R ask(const std::function<R()>& hook, R fallback) {
  // Calling an empty std::function throws, so an unset hook has to be caught here.
  return hook ? hook() : fallback;
}

const QString kMainPageSwitch = QStringLiteral("MainPageSwitch");
const QString kFolderPageNext = QStringLiteral("FolderPageNext");
const QString kFolderPagePrev = QStringLiteral("FolderPagePrev");

}  // namespace

// The terms the scroll rules read, taken when the event arrives.
struct GlobalEventManager::Terms {
  bool compact = false;
  std::optional<QUuid> openFolder;
  // True only when openFolder holds a value; the wheel and gesture rules rely on this when they
  // dereference openFolder without a test.
  bool compactFolderOpen = false;
  bool fullScreenFolderActive = false;
  // Drops to false while the folder zoom closes, so a scroll made then can still become a main
  // grid step, which queueMainGridStep holds back until the close has landed.
  bool folderHasScroll = false;
  bool overFoldersBar = false;
  int count = 0;
};

GlobalEventManager& GlobalEventManager::shared() {
  // The heap object gets no destructor call at exit, so the shared manager's hot key and remap are
  // released only if cleanUpMonitors is called explicitly.
  static GlobalEventManager* manager = new GlobalEventManager();
  return *manager;
}

GlobalEventManager::GlobalEventManager(GlobalEventHooks hooks) : hooks_(std::move(hooks)) {}

// The flag goes down before the cleanup, so a closure that still runs during or after it returns
// without touching the manager.
GlobalEventManager::~GlobalEventManager() {
  *alive_ = false;
  cleanUpMonitors();
}

void GlobalEventManager::initializeMonitors() {
  // The install functions for scroll and keys overwrite their tokens without removing the old
  // monitor, so a second pass would leave the first monitors running with no token to remove them
  // by.
  if (isInitialized) return;
  isInitialized = true;
  LogManager::shared().log(QStringLiteral("GlobalEventManager: Initializing global event monitors"));
  installScrollMonitor();
  installKeyboardMonitor();
  installFlagsChangedMonitor();
  installOpenShortcut();
  openShortcutObserver_ = kit::notificationCenter().addObserver(
      QStringLiteral("OpenShortcutChanged"), [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        const auto live = alive.lock();
        if (live && *live) installOpenShortcut();
      });
}

// The removal hook takes precedence just as the adding hook does in addMonitor. Set both or
// neither, otherwise a token from one source is handed to the other.
void GlobalEventManager::removeMonitor(std::optional<kit::MonitorToken>& token) {
  if (!token) return;
  if (hooks_.removeMonitor) {
    hooks_.removeMonitor(*token);
  } else if (kit::hasBackend()) {
    kit::application().removeMonitor(*token);
  }
  // The token is dropped even when there was no backend to remove it from, so a repeated cleanup
  // finds nothing to do.
  token.reset();
}

void GlobalEventManager::cleanUpMonitors() {
  if (isInitialized) LogManager::shared().log(QStringLiteral("GlobalEventManager: Cleaning up global event monitors"));
  for (auto* token : {&scrollEventMonitor, &keyboardEventMonitor, &flagsChangedEventMonitor, &globalKeyDownMonitor,
                      &globalFlagsMonitor, &localKeyDownMonitor, &localFlagsMonitor}) {
    removeMonitor(*token);
  }
  if (openShortcutObserver_) {
    if (kit::hasBackend()) kit::notificationCenter().removeObserver(*openShortcutObserver_);
    openShortcutObserver_.reset();
  }
  if (hotKeyRef) {
    kit::hotKeys().unregisterHotKey(*hotKeyRef);
    hotKeyRef.reset();
  }
  isOpenShortcutHeldElsewhere = false;
  // The caller waits for the remap to be gone.
  if (isInitialized && hooks_.clearF4HardwareRemap && kit::hasBackend()) f4RemapQueue.sync(hooks_.clearF4HardwareRemap);
  // Cleared only now because the log line and the remap step above test it; clearing it earlier
  // would skip the removal of the remap.
  isInitialized = false;
  isDragDropModeActive = false;
  isMouseDragDropModeActive = false;
  isOptionDragDropModeActive = false;
}

namespace {

kit::MonitorToken addMonitor(const GlobalEventHooks& hooks, kit::EventMask mask, kit::LocalEventHandler handler) {
  if (hooks.addLocalMonitor) return hooks.addLocalMonitor(mask, std::move(handler));
  return kit::application().addLocalMonitor(mask, std::move(handler));
}

}  // namespace

void GlobalEventManager::installScrollMonitor() {
  scrollEventMonitor = addMonitor(hooks_, kit::EventMasks::scrollWheel,
                                  [this, alive = std::weak_ptr<bool>(alive_)](const kit::Event& event)
                                      -> std::optional<kit::Event> {
                                    const auto live = alive.lock();
                                    // The window test also rejects null, which is what allows the
                                    // dereference in the next statement.
                                    if (!live || !*live || !isLauncherInputWindow(event.window)) return event;
                                    return handleScroll(event, *event.window);
                                  });
}

void GlobalEventManager::installKeyboardMonitor() {
  keyboardEventMonitor = addMonitor(
      hooks_, kit::EventMasks::keyDown,
      [this, alive = std::weak_ptr<bool>(alive_)](const kit::Event& event) -> std::optional<kit::Event> {
        const auto live = alive.lock();
        if (!live || !*live) return event;
        // Arrows and Return keep a keyboard selection alive for a moment, in every window.
        const quint16 key = event.keyCode;
        // The range covers just the arrows only as long as leftArrow is the lowest and upArrow the
        // highest of their adjacent codes.
        if ((key >= kit::KeyCode::leftArrow && key <= kit::KeyCode::upArrow) || key == kit::KeyCode::returnKey) {
          lastKeyboardNavigationUptime = kit::clock().mediaTime();
        }
        if (!isLauncherInputWindow(event.window)) return event;
        const bool command = (event.modifierFlags & kit::ModifierFlag::command) != 0;
        const bool arrow = event.keyCode == kit::KeyCode::leftArrow || event.keyCode == kit::KeyCode::rightArrow;
        // This filter is a precondition of handleKeyDown, which takes whatever is not Escape for
        // Command-Left or Command-Right. Escape passes with any modifiers; a plain arrow goes on
        // to the window.
        if ((arrow && command) || event.keyCode == kit::KeyCode::escape) return handleKeyDown(event, *event.window);
        return event;
      });
}

bool GlobalEventManager::isLauncherInputWindow(const kit::Window* window) {
  if (!window || window->title() != QStringLiteral("Tilefold")) return false;
  if (window->level() != 0 && window->level() != 3) return false;
  return window->isKeyWindow() || window->isMainWindow();
}

GlobalEventManager::Terms GlobalEventManager::terms(const kit::Event& event, kit::Window& window) const {
  Terms t;
  t.compact = ask(hooks_.compactMode, false);
  t.openFolder = ask(hooks_.openFolderId, std::optional<QUuid>());
  t.compactFolderOpen = t.compact && t.openFolder.has_value();
  // A folder that is still opening counts as well, so scrolling does not turn the main grid's page
  // underneath the starting zoom.
  t.fullScreenFolderActive =
      !t.compact && (t.openFolder.has_value() || ask(hooks_.isFullScreenFolderOpening, false));
  t.folderHasScroll = t.fullScreenFolderActive && !ask(hooks_.isFolderZoomClosing, false);
  t.overFoldersBar = hooks_.isOverFoldersBar && hooks_.isOverFoldersBar(event, window);
  t.count = ask(hooks_.pageCount, 0);
  return t;
}

int GlobalEventManager::nextPage() const {
  // At least one page is assumed, which keeps the modulo from dividing by zero. The step wraps: on
  // page 2 of 3, (2 + 1) % 3 gives page 0.
  const int count = std::max(1, ask(hooks_.pageCount, 1));
  return (ask(hooks_.currentPage, 0) + 1) % count;
}

int GlobalEventManager::previousPage() const {
  const int count = std::max(1, ask(hooks_.pageCount, 1));
  // Adding count keeps the left operand from going negative on the first page: with 3 pages, (0 -
  // 1 + 3) % 3 gives 2, while -1 % 3 would give -1.
  return (ask(hooks_.currentPage, 0) - 1 + count) % count;
}

// The payload is a page index to go to, not a direction; the folder notifications carry the
// folder's id instead and put the direction in their name.
void GlobalEventManager::postMainPageSwitch(int target) {
  kit::notificationCenter().post(kMainPageSwitch, QVariant(target));
}

// The step waits for a closing folder zoom to land when it meets one.
void GlobalEventManager::queueMainGridStep(bool forward) {
  kit::mainQueue().async([this, forward, alive = std::weak_ptr<bool>(alive_)] {
    const auto live = alive.lock();
    if (!live || !*live) return;
    // The target page is worked out when the step runs, not when the scroll arrived, so a page
    // change during the wait is taken into account. The wait may also outlast the manager, hence
    // the second test of alive_.
    auto step = [this, forward, alive] {
      const auto live = alive.lock();
      if (live && *live) postMainPageSwitch(forward ? nextPage() : previousPage());
    };
    if (ask(hooks_.isFolderZoomClosing, false) && hooks_.runAfterFolderClose) {
      hooks_.runAfterFolderClose(std::move(step));
    } else {
      step();
    }
  });
}

void GlobalEventManager::queueFolderStep(const QUuid& folder, bool next) {
  // Captures only values and not the manager, so it needs no test of alive_.
  kit::mainQueue().async([folder, next] {
    kit::notificationCenter().post(next ? kFolderPageNext : kFolderPagePrev, QVariant(folder));
  });
}

std::optional<kit::Event> GlobalEventManager::handleScroll(const kit::Event& event, kit::Window& window) {
  if (isDragPagingActive) return event;
  const Terms t = terms(event, window);
  const double dx = event.scrollingDeltaX;
  const double dy = event.scrollingDeltaY;

  // Vertical scrolling over the compact window's folders bar moves the bar sideways.
  if (t.compact && t.overFoldersBar && event.hasPreciseScrollingDeltas && qAbs(dy) > qAbs(dx) &&
      hooks_.scrollHorizontallyUnderPointer && hooks_.scrollHorizontallyUnderPointer(event, window, dy * -2)) {
    // Reached only when the hook reports that a view took the move; otherwise the scroll falls
    // through to the rules below. A dy of 5 is passed to the hook as -10.
    return std::nullopt;
  }
  // The compact list presentations scroll themselves.
  if (t.compact && ask(hooks_.macOSLauncherStyle, false) &&
      ask(hooks_.launcherContentLayout, LauncherContentLayout::grid) != LauncherContentLayout::grid) {
    return event;
  }
  const auto tracking = [this](bool compactFolder) {
    return hooks_.isPagerTracking && hooks_.isPagerTracking(compactFolder);
  };
  // The row keeps its own scrolls, but a paging gesture already being tracked continues when the
  // pointer drifts over the row; cutting it off here would leave the pager without the rest of its
  // events.
  if (t.compact && hooks_.isOverFavoritesRow && hooks_.isOverFavoritesRow(event, window) && !tracking(false) &&
      !tracking(true)) {
    return event;
  }

  // A full-screen folder, the drag-and-drop mode or an icon drag each send the scroll past the
  // paging engine to the wheel and gesture rules, even with the launchpad style chosen.
  const bool pagerRoute =
      ask(hooks_.pageSwitchingStyle, PageSwitchingStyle::standard) == PageSwitchingStyle::launchpad &&
      !t.fullScreenFolderActive && !isDragDropModeActive && !isIconDragSessionActive &&
      !ask(hooks_.isAppDragging, false);
  if (pagerRoute) {
    if (t.overFoldersBar && t.compact && !tracking(t.compactFolderOpen)) return event;
    // Posted before the pager sees the event, and again for each event that finds the folder pager
    // not tracking, so observers must accept repeats.
    if (t.compactFolderOpen && !tracking(true)) {
      kit::notificationCenter().post(GridNotification::compactFolderPagingWillBegin);
    }
    return hooks_.pagerHandleScroll ? hooks_.pagerHandleScroll(event, t.compactFolderOpen) : event;
  }

  // A precise event with no phase and no momentum is treated as a wheel tick. Momentum after a
  // trackpad gesture goes to handleGesture, where it adds nothing because its phase is none.
  const bool wheel = !event.hasPreciseScrollingDeltas ||
                     (event.phase == kit::EventPhase::none && event.momentumPhase == kit::EventPhase::none);
  return wheel ? handleWheel(event, t) : handleGesture(event, window, t);
}

std::optional<kit::Event> GlobalEventManager::handleWheel(const kit::Event& event, const Terms& t) {
  const double now = kit::clock().mediaTime();
  const double dx = event.scrollingDeltaX;
  const double dy = event.scrollingDeltaY;
  const bool horizontal = qAbs(dx) >= qAbs(dy);
  // Vertical ticks in an open compact folder may step every 0.2 s, everything else every 0.8 s.
  // After a step at 10.0, a tick at 10.3 turns a page in the first case and is passed on in the
  // second.
  const double interval = t.compactFolderOpen && !horizontal ? 0.2 : scrollDebounceInterval;
  if (now - lastScrollTime < interval) return event;
  // Sideways movement in a compact folder needs more than 3.0: a dx of 2 does nothing there but
  // steps the main grid, where 0.5 is the limit.
  const double threshold = t.compactFolderOpen && horizontal ? 3.0 : 0.5;
  if (!(qAbs(dx) > threshold || qAbs(dy) > threshold)) return event;

  if (t.compactFolderOpen) {
    if (t.overFoldersBar) return event;
    if (dx < -threshold || dy < -threshold) {
      queueFolderStep(*t.openFolder, true);
    } else if (dx > threshold || dy > threshold) {
      queueFolderStep(*t.openFolder, false);
    }
    // Only a step restarts the interval; ticks that were passed on do not prolong it.
    lastScrollTime = now;
    return std::nullopt;
  }
  if (t.compact && t.overFoldersBar) return event;
  if (!t.compact && t.folderHasScroll) return event;  // the folder view pages itself
  if (t.count < 2) return event;
  // One axis is known to be past the threshold here, so a single test settles the direction: dy of
  // -1 with no dx goes forward, dy of 1 goes back.
  queueMainGridStep(dy < -threshold || dx < -threshold);
  lastScrollTime = now;
  return std::nullopt;
}

std::optional<kit::Event> GlobalEventManager::handleGesture(const kit::Event& event, kit::Window& window,
                                                            const Terms& t) {
  // Every path returns the event, so trackpad gestures are observed and never consumed. Deltas are
  // summed while the phase is changed, and the decision falls once, at the end.
  if (t.folderHasScroll) return event;
  if (event.phase == kit::EventPhase::began) {
    gestureAccumX = gestureAccumY = 0;
    gestureConsumed = false;
    inScrollGesture = true;
  }
  if (inScrollGesture && event.phase == kit::EventPhase::changed) {
    gestureAccumX += event.scrollingDeltaX;
    gestureAccumY += event.scrollingDeltaY;
  }
  if (inScrollGesture && event.phase == kit::EventPhase::ended) {
    // The place where the gesture ends counts: finishing over the compact folders bar discards the
    // sum without a step.
    if (t.compact && t.overFoldersBar) {
      gestureConsumed = true;
    } else if (!gestureConsumed) {
      // The distance needed grows with the window: 1200 wide gives 40, 600 would give 20 and is
      // raised to 30, 4500 would give 150 and is cut to 120.
      const double threshold = std::clamp(window.frame().width() / 30.0, 30.0, 120.0);
      if (qAbs(gestureAccumX) > threshold || qAbs(gestureAccumY) > threshold) {
        const bool horizontal = qAbs(gestureAccumX) >= qAbs(gestureAccumY);
        // Only the larger sum sets the direction: x of -80 and y of 50 gives -80, a step to the
        // next page.
        const double dominant = horizontal ? gestureAccumX : gestureAccumY;
        if (t.compactFolderOpen) {
          queueFolderStep(*t.openFolder, dominant < 0);
        } else if (t.count > 1) {
          queueMainGridStep(dominant < 0);
        }
        gestureConsumed = true;
      }
    }
    inScrollGesture = false;
  }
  return event;
}

std::optional<kit::Event> GlobalEventManager::handleKeyDown(const kit::Event& event, kit::Window& window) {
  const bool compact = ask(hooks_.compactMode, false);
  const auto folder = ask(hooks_.openFolderId, std::optional<QUuid>());
  const bool renaming = ask(hooks_.isRenaming, false);
  const auto endRenaming = [this] {
    if (hooks_.endRenaming) hooks_.endRenaming();
  };

  // Each press of Escape undoes one layer, and the first that applies ends the search:
  // drag-and-drop mode, rename, icon drag, search text, then the launcher itself. Reordering these
  // changes what a single press dismisses.
  if (event.keyCode == kit::KeyCode::escape) {
    if (isDragDropModeActive) {
      if (renaming) endRenaming();
      if (hooks_.exitDragDropMode) hooks_.exitDragDropMode();
      // Stays after the hook: updateDragDropMode returns early when this flag already matches, so
      // clearing it first would leave the mode's observers untold if the hook leads there.
      isDragDropModeActive = false;
      return std::nullopt;
    }
    if (renaming) {
      endRenaming();
      return std::nullopt;
    }
    if (ask(hooks_.cancelIconDrag, false)) return std::nullopt;
    if (hooks_.clearSearchText && hooks_.clearSearchText(window)) {
      kit::notificationCenter().post(GridNotification::clearSearchText);
      if (hooks_.hideSearchCaret) hooks_.hideSearchCaret(window);
      return std::nullopt;
    }
    if (!(compact && ask(hooks_.macOSLauncherStyle, false)) && hooks_.emptySearchFieldShowsCaret &&
        hooks_.emptySearchFieldShowsCaret(window)) {
      return event;  // the search field takes Escape
    }
    // With a folder open the key is left to the views, except in compact mode without keyboard
    // selection, where the launcher closes.
    if (folder && (!compact || ask(hooks_.enableKeyboardSelection, false))) return event;
    // The close happens on a later turn, after this event is dealt with. The window is held
    // weakly, so one destroyed in the meantime is skipped, and the lock keeps it alive during the
    // hook.
    kit::mainQueue().async([this, target = window.weak_from_this(), alive = std::weak_ptr<bool>(alive_)] {
      const auto live = alive.lock();
      const auto shown = target.lock();
      if (live && *live && shown && hooks_.closeLauncherFromEscape) hooks_.closeLauncherFromEscape(*shown);
    });
    return std::nullopt;
  }

  // Command-Left and Command-Right.
  const bool forward = event.keyCode == kit::KeyCode::rightArrow;
  // An open full-screen folder gets the key itself, and a rename in it is not ended.
  if (!compact && folder) return event;
  if (renaming) endRenaming();
  if (compact && folder) {
    kit::notificationCenter().post(forward ? kFolderPageNext : kFolderPagePrev, QVariant(*folder));
    return std::nullopt;
  }
  // With fewer than two pages the key is still consumed, though nothing moves.
  if (ask(hooks_.pageCount, 0) < 2) return std::nullopt;
  // While this flag is set handleScroll passes every scroll on untouched, so a key step also
  // brings scrolling back.
  isDragPagingActive = false;
  if (ask(hooks_.pageSwitchingStyle, PageSwitchingStyle::standard) == PageSwitchingStyle::launchpad &&
      !isDragDropModeActive && hooks_.stepMainGridPager && hooks_.stepMainGridPager(forward ? 1 : -1)) {
    return std::nullopt;
  }
  // Also the fallback when the pager declines the step. Unlike a scroll step it is posted at once,
  // without waiting for a closing folder.
  postMainPageSwitch(forward ? nextPage() : previousPage());
  return std::nullopt;
}
