/*
 * Decides whether the launcher window should hold the window manager's full-screen state, and
 * blanks the program's main menu while another program is launched. Window and application
 * notifications lead through scheduleRefresh() to refresh(), which works out the wanted state
 * afresh from the settings, the visible launcher window and the services, then passes it to
 * setPresentationOptions(). Refreshing, blanking and restoring move to the main thread when called
 * elsewhere, and queued callbacks hold a weak reference to alive_, so they do nothing once the
 * controller is gone. terminationDelay() has to come before shutdown(), because refresh() returns
 * early after the latter.
 */
#include "window/full_screen_presentation_controller.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_activation.h"
#include "settings/settings_manager.h"
#include "window/main_window_lookup.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
// The longest a launch keeps the menu blank while the program is active; see
// blankMenuBarForLaunch().
constexpr double kLaunchBlankRestoreDelay = 5.0;
}

// --- The launch blanker ------------------------------------------------------------------------------

LaunchMenuBarBlanker::~LaunchMenuBarBlanker() {
  // The callback holds a bare pointer to this object, so the observer has to be removed with it.
  if (addItemObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(*addItemObserver_);
}

// Hides and records only items that are visible now, so restore() does not reveal an item that
// something else had hidden. Repeated calls are harmless: an item hidden earlier is skipped and
// not recorded twice.
void LaunchMenuBarBlanker::hideVisibleItems() {
  kit::Menu* menu = kit::application().mainMenu();
  if (!menu) return;
  for (const auto& item : menu->items()) {
    if (!item || item->isHidden()) continue;
    item->setHidden(true);
    hiddenItems_.push_back(item);
  }
}

// A second call while blanked hides newly visible items but keeps the observer and the generation,
// so a restore timer set by the first call stays valid.
void LaunchMenuBarBlanker::blank() {
  kit::Menu* menu = kit::application().mainMenu();
  if (!menu) return;
  if (!isBlanked_) {
    isBlanked_ = true;
    ++generation_;
    // Items added to the main menu during the blanking would show at once, so each addition
    // triggers another pass.
    addItemObserver_ = kit::notificationCenter().addObserver(kit::MenuNotification::didAddItem,
                                                             [this](const kit::Notification& note) {
                                                               // Items of submenus stay as they are.
                                                               if (note.object.value<kit::Menu*>() != kit::application().mainMenu()) return;
                                                               hideVisibleItems();
                                                             });
  }
  hideVisibleItems();
}

void LaunchMenuBarBlanker::restore() {
  if (!isBlanked_) return;
  isBlanked_ = false;
  // Both blank() and restore() move the number on. A timer set at generation 1 finds 2 after a
  // restore, or 3 after another blanking, and leaves that newer state alone.
  ++generation_;
  if (addItemObserver_) kit::notificationCenter().removeObserver(*addItemObserver_);
  addItemObserver_.reset();
  // Items are held weakly: one that was destroyed while hidden is simply passed over.
  for (const auto& weak : hiddenItems_) {
    if (const auto item = weak.lock()) item->setHidden(false);
  }
  hiddenItems_.clear();
}

// --- The controller ------------------------------------------------------------------------------------

FullScreenPresentationController& FullScreenPresentationController::shared() {
  // Created on first use and never deleted, so its observers and queued callbacks stay valid until
  // the process ends.
  static auto* controller = new FullScreenPresentationController(SettingsManager::shared(), kit::standardUserDefaults());
  return *controller;
}

FullScreenPresentationController::FullScreenPresentationController(SettingsManager& settings,
                                                                   kit::UserDefaults& defaults)
    : settings_(settings), defaults_(defaults) {
  // Both fallbacks are fixed for the run: said once, at creation.
  log(QStringLiteral("FullScreenPresentationController - Menu bar alpha unavailable (no program may change the "
                     "desktop's panels), full screen uses the window manager's full-screen state"));
  // services_ is still empty during construction, so both of these lines go to qInfo() and not to
  // a log service installed later.
  log(QStringLiteral("FullScreenPresentationController - Menu bar reveal animation unavailable, the menu bar "
                     "appears without animation"));
}

FullScreenPresentationController::~FullScreenPresentationController() {
  if (kit::hasBackend()) {
    for (const quint64 token : observers_) kit::notificationCenter().removeObserver(token);
  }
}

void FullScreenPresentationController::log(const QString& line) const {
  if (services_.log) services_.log(line);
  else qInfo().noquote() << line;
}

// Only the first call has an effect. The leftover marker is dealt with before the observers are
// added, and the closing refresh() applies the current state without waiting for a notification.
void FullScreenPresentationController::start() {
  if (isStarted_) return;
  isStarted_ = true;
  recoverMenuBarAlpha();
  const auto schedule = [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
    if (!alive.expired()) scheduleRefresh();
  };
  kit::NotificationCenter& center = kit::notificationCenter();
  for (const QString& name :
       {kit::WindowNotification::didBecomeKey, kit::WindowNotification::didBecomeMain, kit::WindowNotification::willClose,
        kit::WindowNotification::didChangeOcclusionState, kit::AppNotification::didBecomeActive,
        kit::AppNotification::didResignActive, kit::AppNotification::didChangeScreenParameters}) {
    observers_.push_back(center.addObserver(name, schedule));
  }
  refresh();
}

// A marker of any kind is a transparent menu bar some run left behind; there is no alpha to
// restore here, so only the marker goes.
void FullScreenPresentationController::recoverMenuBarAlpha() {
  if (hasCheckedCrashRecovery_) return;
  hasCheckedCrashRecovery_ = true;
  if (!defaults_.contains(crashMarkerKey)) return;
  log(QStringLiteral("FullScreenPresentationController - Restoring menu bar alpha left behind by a previous instance"));
  defaults_.remove(crashMarkerKey);
}

// Joins a burst of notifications into one refresh on a later turn of the main queue. If a window
// becomes key and main in one turn, the second call finds isRefreshScheduled_ set and returns.
void FullScreenPresentationController::scheduleRefresh() {
  if (!kit::mainQueue().isMainThread()) {
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) scheduleRefresh();
    });
    return;
  }
  if (isRefreshScheduled_) return;
  isRefreshScheduled_ = true;
  kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    // Cleared before refresh() runs, so a change that the refresh itself causes can schedule
    // another one.
    isRefreshScheduled_ = false;
    refresh();
  });
}

void FullScreenPresentationController::refresh() {
  if (!kit::mainQueue().isMainThread()) {
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) refresh();
    });
    return;
  }
  if (isShuttingDown_) return;
  // An unset service counts as not deferring. While an opening gesture holds the hand-off back,
  // the full-screen state is not requested even if the launcher is visible.
  const bool deferring =
      services_.isDeferringFullscreenPresentationHandoff && services_.isDeferringFullscreenPresentationHandoff();
  const bool wants = settings_.hideMenuBarInFullScreen() && !isTerminationPending_ && !settings_.compactMode() &&
                     findVisibleMainWindow() && !deferring;
  // A launch's blanking ends once the launcher is back in front of an active program.
  if (blanker_.isBlanked() && kit::application().isActive() && !settings_.isLaunchingExternalApp &&
      findVisibleMainWindow()) {
    blanker_.restore();
  }
  const std::optional<Mode> newMode = wants ? std::optional<Mode>(Mode::presentationOptions) : std::nullopt;
  const bool showsDockIcon = services_.showsDockIcon ? services_.showsDockIcon() : true;
  // The application's visibility depends on this state only while the Dock icon is hidden, so the
  // service is called when the combination flips. With a hidden icon, going from inactive to
  // active changes false to true and calls it; with a shown icon both sides are false.
  const bool hookBefore = isActive_ && mode_ == Mode::presentationOptions && !showsDockIcon;
  // The new state is stored before the service runs, so a callback that reads isActive() or mode()
  // sees the new values.
  isActive_ = wants;
  mode_ = newMode;
  const bool hookAfter = isActive_ && mode_ == Mode::presentationOptions && !showsDockIcon;
  if (hookBefore != hookAfter && services_.applyAppVisibility) services_.applyAppVisibility();
  setPresentationOptions(wants ? kAutoHideDockAndMenuBar : kNoOptions);
}

// The options live on the launcher window as the window manager's full-screen state; they
// follow the launcher to a new window.
void FullScreenPresentationController::setPresentationOptions(int options) {
  kit::Window* target = options == kAutoHideDockAndMenuBar ? findVisibleMainWindow() : nullptr;
  const auto current = fullScreenWindow_.lock();
  // Equal options are not enough to stop here: if the launcher moved to another window, the state
  // must be taken from the old one and given to the new one.
  if (options == presentationOptions_ && current.get() == target) return;
  if (options != presentationOptions_) {
    log(QStringLiteral("FullScreenPresentationController - Presentation options -> ") +
        (options == kAutoHideDockAndMenuBar ? QStringLiteral("auto-hide menu bar and Dock") : QStringLiteral("default")));
  }
  if (current && current.get() != target) current->setFullScreenState(false);
  presentationOptions_ = options;
  if (target) {
    target->setFullScreenState(true);
    // Kept weakly so that the controller does not prolong the window's life; once it is gone,
    // lock() gives null and the next visible launcher window counts as a change.
    fullScreenWindow_ = target->weak_from_this();
  } else {
    fullScreenWindow_.reset();
  }
  if (options == kAutoHideDockAndMenuBar && services_.holdDockAfterActivation) services_.holdDockAfterActivation();
}

double FullScreenPresentationController::terminationDelay() {
  if (!kit::mainQueue().isMainThread() || isShuttingDown_) return 0;
  // Once set, this makes refresh() compute an inactive state, so the call below withdraws the
  // full-screen state, and later refreshes cannot bring it back.
  isTerminationPending_ = true;
  refresh();
  // The menu bar comes back at once: nothing to wait for.
  return 0;
}

void FullScreenPresentationController::shutdown() { isShuttingDown_ = true; }

void FullScreenPresentationController::blankMenuBarForLaunch() {
  if (!kit::mainQueue().isMainThread()) {
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) blankMenuBarForLaunch();
    });
    return;
  }
  // Blanking is tied to the active full-screen presentation; in other states the menu is left as
  // it is.
  if (!isActiveWithPresentationOptions()) return;
  blanker_.blank();
  const int generation = blanker_.generation();
  kit::mainQueue().after(kLaunchBlankRestoreDelay, [this, alive = std::weak_ptr<bool>(alive_), generation] {
    if (alive.expired()) return;
    // Restores only the blanking this timer belongs to, and only if the program is active. If the
    // other program is still in front, refresh() does it after the launcher becomes active again.
    if (blanker_.generation() == generation && kit::application().isActive()) blanker_.restore();
  });
}

void FullScreenPresentationController::restoreLaunchMenuBar() {
  if (!kit::mainQueue().isMainThread()) {
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) restoreLaunchMenuBar();
    });
    return;
  }
  blanker_.restore();
}

void FullScreenPresentationController::reapplyPresentationOptions() {
  // Does nothing while another program is active, so the launcher does not push itself above that
  // program's windows.
  if (!isActiveWithPresentationOptions() || !kit::application().isActive()) return;
  log(QStringLiteral("FullScreenPresentationController - Re-applying presentation options"));
  // The full-screen request goes out again without leaving the state first: leaving it would
  // make the window manager put back the window's earlier geometry.
  if (fullScreenWindow_.lock()) kit::repeatFullScreenRequestOfProcessWindows(QCoreApplication::applicationPid());
  if (services_.holdDockAfterActivation) services_.holdDockAfterActivation();
}
