/*
 * Decides, on each refresh, whether the Dock's auto-hide should be on, off or left to the user,
 * and writes it through the backend. Events from windows, folders and other programs only change
 * flags and then call refresh, which first obtains the user's value, then compares the wanted
 * state with appliedAutoHide_ and passes a difference to applyDecision. savedUserAutoHide_ marks
 * that the Dock is held; restoreUserAutoHide empties it and writes the value back. Late callbacks
 * are voided by generation counters and by the lifetime of alive_. Call start once to begin and
 * shutdown before the end.
 */
#include "dock/launchpad_dock_controller.h"

#include "catalogue/app_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <cmath>
#include <limits>
#include <unistd.h>

namespace {
const QString kPrefix = QStringLiteral("LaunchpadDockController - ");
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
double now() { return kit::clock().mediaTime(); }
}  // namespace

LaunchpadDockController::LaunchpadDockController(SettingsManager& settings, AppManager& apps,
                                                 kit::UserDefaults& defaults,
                                                 std::unique_ptr<DockAutoHideBackend> backend, Environment environment)
    : settings_(settings), apps_(apps), defaults_(defaults), backend_(std::move(backend)), env_(std::move(environment)) {}

// Callbacks hold weak pointers to alive_, the last member and so the first destroyed, which means
// they expire before the backend goes. The user's value is not written here; shutdown does that.
LaunchpadDockController::~LaunchpadDockController() {
  *alive_ = false;
  cancelHold();
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
  QObject::disconnect(folderConnection_);
}

void LaunchpadDockController::log(const QString& line) const {
  if (env_.log) env_.log(kPrefix + line);
}

// The work is dropped once the controller is gone, so callers may capture this without a check of
// their own.
void LaunchpadDockController::after(double seconds, std::function<void()> work) {
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(seconds, [alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void LaunchpadDockController::cancelHold() {
  if (presentationHoldToken_) presentationHoldToken_->cancel();
  presentationHoldToken_.reset();
}

void LaunchpadDockController::start() {
  if (isStarted_) return;
  isStarted_ = true;
  std::weak_ptr<bool> alive = alive_;
  // Set before the recovery below, which may already write through the backend.
  backend_->onCoreDockFailure = [this, alive] {
    if (alive.lock()) handleCoreDockFailure();
  };
  recoverLeftBehindAutoHide();
  kit::NotificationCenter& center = kit::notificationCenter();
  for (const QString& name : {kit::WindowNotification::didBecomeKey, kit::WindowNotification::didBecomeMain,
                              kit::WindowNotification::willClose, kit::WindowNotification::didChangeOcclusionState,
                              kit::AppNotification::didBecomeActive, kit::AppNotification::didChangeScreenParameters}) {
    observers_.push_back(center.addObserver(name, [this, alive](const kit::Notification&) {
      if (alive.lock()) scheduleRefresh();
    }));
  }
  observers_.push_back(
      center.addObserver(kit::AppNotification::workspaceDidActivateApplication, [this, alive](const kit::Notification& n) {
        if (!alive.lock()) return;
        handleAppActivation(n.userInfo.value(QStringLiteral("bundleIdentifier")).toString(),
                            n.userInfo.value(QStringLiteral("pid")).toLongLong());
      }));
  const auto openId = [this]() -> std::optional<QUuid> {
    const auto& folder = apps_.currentlyOpenFolder();
    return folder ? std::optional(folder->id) : std::nullopt;
  };
  // Taken before connecting, so that a first signal for the folder already open counts as a
  // duplicate.
  lastOpenFolderId_ = openId();
  folderConnection_ = QObject::connect(&apps_, &AppManager::currentlyOpenFolderChanged, [this, alive, openId] {
    if (!alive.lock()) return;
    const std::optional<QUuid> id = openId();
    if (id == lastOpenFolderId_) return;  // consecutive duplicates
    lastOpenFolderId_ = id;
    openFolderDidChange(id);
  });
  refresh();
}

// Merges a burst of notifications into one refresh on the next queue turn. The flag is cleared
// before refresh runs, so a request made during it queues another turn.
void LaunchpadDockController::scheduleRefresh() {
  if (isRefreshScheduled_) return;
  isRefreshScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (!alive.lock()) return;
    isRefreshScheduled_ = false;
    refresh();
  });
}

void LaunchpadDockController::refresh() {
  if (isShuttingDown_) return;
  const bool hasWindow = env_.hasLauncherMainWindow && env_.hasLauncherMainWindow();
  if (appLaunchReleaseAt_) {
    const bool active = env_.isApplicationActive && env_.isApplicationActive();
    // The release after an app launch ends when the window is gone, or after 3 seconds if the
    // application is active. While another program stays in front it lasts longer, until a refresh
    // finds the application active.
    if (!hasWindow || (active && now() - *appLaunchReleaseAt_ >= 3.0)) appLaunchReleaseAt_.reset();
  }
  const bool wanted = settings_.launchpadDockBehavior() && hasWindow && !settings_.compactMode() &&
                      !(env_.isDeferringDockReveal && env_.isDeferringDockReveal()) && !appLaunchReleaseAt_;
  if (!wanted) {
    // Once the value is restored both are empty, so further refreshes without a window write
    // nothing.
    if (isActive_ || savedUserAutoHide_) {
      isActive_ = false;
      restoreUserAutoHide(true, false);
    }
    return;
  }
  if (!isActive_) {
    isActive_ = true;
    if (settings_.launchpadDockBehavior() && backend_->usesAppleScriptFallback() &&
        !backend_->hasProbedAutomationPermission()) {
      std::weak_ptr<bool> alive = alive_;
      backend_->probeAutomationPermission([this, alive](bool) {
        if (alive.lock()) isAutomationPermissionDenied_ = backend_->isAutomationDenied();
      });
    }
  }
  evaluateLaunchFolderRestore();
  // During the turn of a folder signal the announced state takes precedence over the catalogue's.
  const bool folderOpen = announcedFolderOpen_ ? *announcedFolderOpen_ : apps_.currentlyOpenFolder().has_value();
  const bool engaged = folderOpen || isFolderOpening_ || launchFolderRestorePending_.value_or(false);
  // Closing outweighs being open: with a folder still open and isFolderClosing_ set, engaged is
  // true but desired is false, so the Dock returns as the close begins.
  const bool desired = engaged && !isFolderClosing_ && !isWaitingForFolderZoom_;
  // Nothing is applied until the user's value is known, since a read made after a write of ours
  // would return our value instead.
  if (!savedUserAutoHide_) {
    // Takes effect when refresh runs before start has made the check. The recovered value is the
    // user's, so no read is needed, but the key was removed by the recovery and has to be stored
    // again.
    if (const std::optional<bool> recovered = recoverLeftBehindAutoHide()) {
      savedUserAutoHide_ = recovered;
      defaults_.set(savedUserAutoHideKey, *recovered);
      log(QStringLiteral("Took control (user auto-hide=") + boolText(*recovered) + QStringLiteral(", recovered)"));
      refresh();
      return;
    }
    std::weak_ptr<bool> alive = alive_;
    backend_->readAutoHide([this, alive](std::optional<bool> value) {
      if (alive.lock()) takeControl(value);
    });
    return;
  }
  // An empty appliedAutoHide_ differs from both values, so resetting it is how other methods force
  // a new write.
  if (appliedAutoHide_ == desired) return;
  applyDecision(desired);
}

void LaunchpadDockController::takeControl(std::optional<bool> value) {
  // The launcher may have gone while the read was under way.
  if (!isActive_) return;
  if (!value) {
    log(QStringLiteral("Could not read the Dock auto-hide preference; option is inert"));
    return;
  }
  // Several refreshes can each start a read before the first answers. Only the first answer is
  // kept, as a later one could report a value written by this controller.
  if (!savedUserAutoHide_) {
    savedUserAutoHide_ = value;
    defaults_.set(savedUserAutoHideKey, *value);
    log(QStringLiteral("Took control (user auto-hide=") + boolText(*value) + QStringLiteral(")"));
  }
  refresh();
}

// When a write fails in AppleScript mode, the applied value is forgotten so that the next refresh
// tries again. The comparison leaves a newer, different decision alone.
void LaunchpadDockController::writeWithFailureRule(bool value) {
  std::weak_ptr<bool> alive = alive_;
  backend_->writeAutoHide(value, [this, alive, value](bool success) {
    if (!alive.lock() || success || !backend_->usesAppleScriptFallback()) return;
    if (appliedAutoHide_ == value) appliedAutoHide_.reset();
    syncAutomationDenied();
  });
}

void LaunchpadDockController::applyDecision(bool desired) {
  // Recorded before the write, so that a failure report can clear it.
  appliedAutoHide_ = desired;
  log(QStringLiteral("Dock auto-hide -> ") + boolText(desired) + QStringLiteral(" (") +
      (desired ? QStringLiteral("folder open") : QStringLiteral("main grid")) + QStringLiteral(")"));
  // Voids the re-assertions still pending from earlier decisions, which would otherwise write an
  // outdated value.
  const quint64 g = ++reassertGeneration_;
  cancelHold();
  const std::optional<double> activation = env_.lastActivationTime ? env_.lastActivationTime() : std::nullopt;
  // Without a known activation the infinity makes the remaining hold time negative, so no hold is
  // made.
  const double sinceActivation = activation ? now() - *activation : std::numeric_limits<double>::infinity();

  double delay = 0;
  if (!desired && folderCloseStartedAt_) {
    std::optional<bool> latched =
        env_.latchedLaunchpadStyleFolderAnimation ? env_.latchedLaunchpadStyleFolderAnimation() : std::nullopt;
    const bool launchpadStyle = latched ? *latched : settings_.launchpadStyleFolderAnimation();
    const double base = launchpadStyle ? 0.0 : 0.08;
    // Showing the Dock waits for the rest of a short period counted from the start of the close.
    // With a base of 0.08 and a close begun 0.03 seconds ago, 0.05 seconds remain; in the
    // launchpad style there is no wait.
    delay = std::max(0.0, base - (now() - *folderCloseStartedAt_));
  }
  if (delay > 0) {
    log(QStringLiteral("Deferring write by ") + QString::number(static_cast<qint64>(delay * 1000)) +
        QStringLiteral(" ms"));
    // Goes through reassert, so the late write is dropped if the decision has changed by then.
    after(delay, [this, g, desired] { reassert(g, desired, false); });
  } else {
    writeWithFailureRule(desired);
  }
  if (env_.isPresentedThroughPresentationOptions && env_.isPresentedThroughPresentationOptions()) {
    after(0.5 + delay, [this, g, desired] { reassert(g, desired, true); });
    after(1.0 + delay, [this, g, desired] { reassert(g, desired, true); });
  }
  // Keeps the Dock shown for what is left of 0.7 seconds after activation: 0.2 seconds after it,
  // the hold lasts 0.5.
  if (delay == 0 && !desired && 0.7 - sinceActivation > 0) {
    presentationHoldToken_ = backend_->holdAutoHide(false, 0.7 - sinceActivation);
  }
}

void LaunchpadDockController::holdAfterActivation() {
  // An empty applied value also differs from false, so the hold needs a decision to show the Dock.
  if (!isActive_ || isShuttingDown_ || appliedAutoHide_ != false) return;
  const quint64 g = ++reassertGeneration_;
  cancelHold();
  presentationHoldToken_ = backend_->holdAutoHide(false, 0.7);
  after(0.5, [this, g] { reassert(g, false, true); });
  after(1.0, [this, g] { reassert(g, false, true); });
}

// Writes only if no newer decision, restore or hold has come since it was scheduled and the value
// is still the applied one.
void LaunchpadDockController::reassert(quint64 generation, bool value, bool logging) {
  if (reassertGeneration_ != generation || !isActive_ || isShuttingDown_ || appliedAutoHide_ != value) return;
  if (logging) log(QStringLiteral("Re-asserting Dock auto-hide=") + boolText(value));
  writeWithFailureRule(value);
}

// Gives the Dock back and ends control; without a saved value only the state is cleared. The
// applied value is copied first because the comparison below needs it after the reset. With
// skipWhenUnchanged, applied false and user false need no write, while an empty applied value
// always leads to one.
void LaunchpadDockController::restoreUserAutoHide(bool waitForWrite, bool skipWhenUnchanged) {
  isActive_ = false;
  const std::optional<bool> applied = appliedAutoHide_;
  appliedAutoHide_.reset();
  cancelHold();
  if (!savedUserAutoHide_) return;
  const bool user = *savedUserAutoHide_;
  savedUserAutoHide_.reset();
  defaults_.remove(savedUserAutoHideKey);
  ++reassertGeneration_;
  if (skipWhenUnchanged && applied == user) {
    log(QStringLiteral("Dock already at user auto-hide=") + boolText(user) + QStringLiteral(", nothing to restore"));
    return;
  }
  log(QStringLiteral("Restoring user Dock auto-hide=") + boolText(user));
  if (waitForWrite) {
    backend_->writeAutoHideNow(user);
  } else {
    backend_->writeAutoHide(user);
  }
}

void LaunchpadDockController::handDockBack(const QString& reason) {
  if (!isActive_ || isShuttingDown_) return;
  // Set before the restore, so that a refresh in the next seconds does not take the Dock again.
  appLaunchReleaseAt_ = now();
  log(QStringLiteral("Handing the Dock back for ") + reason);
  restoreUserAutoHide(false, true);
  // Just past the 3-second limit in refresh; a timer at exactly 3 could find the release still in
  // force.
  after(3.05, [this] { refresh(); });
}

void LaunchpadDockController::handleAppActivation(const QString& bundleIdentifier, qint64 processIdentifier) {
  if (!isActive_) return;
  // Neither this process nor the companion Dock tile counts as another program coming to the
  // front.
  if (processIdentifier == static_cast<qint64>(::getpid()) || bundleIdentifier == DockTileShortcutController::helperBundleIdentifier) return;
  log((bundleIdentifier.isEmpty() ? QStringLiteral("another app") : bundleIdentifier) +
      QStringLiteral(" became frontmost"));
  handDockBack(QStringLiteral("an app launch"));
}

void LaunchpadDockController::clearAppLaunchRelease() {
  if (!appLaunchReleaseAt_ || isShuttingDown_) return;
  appLaunchReleaseAt_.reset();
  refresh();
}

void LaunchpadDockController::folderWillOpen() {
  isFolderClosing_ = false;
  folderCloseStartedAt_.reset();
  isWaitingForFolderZoom_ = false;
  isFolderOpening_ = true;
  const quint64 g = ++folderOpeningGeneration_;
  refresh();
  // Ends the opening state if no folder change arrives within a second. The generation keeps an
  // older timer from cutting short a newer opening.
  after(1.0, [this, g] {
    if (isFolderOpening_ && folderOpeningGeneration_ == g) {
      isFolderOpening_ = false;
      refresh();
    }
  });
}

void LaunchpadDockController::waitForFolderZoom() {
  isWaitingForFolderZoom_ = true;
  // The counter is shared with folderWillOpen, so each call voids the other's timer. The flag
  // itself takes effect at the next refresh.
  const quint64 g = ++folderOpeningGeneration_;
  after(1.0, [this, g] {
    if (isWaitingForFolderZoom_ && folderOpeningGeneration_ == g) {
      isWaitingForFolderZoom_ = false;
      refresh();
    }
  });
}

void LaunchpadDockController::folderWillClose() {
  // A repeated call is ignored, so the delay in applyDecision counts from the first one.
  if (!apps_.currentlyOpenFolder() || isFolderClosing_) return;
  isFolderClosing_ = true;
  folderCloseStartedAt_ = now();
  refresh();
}

void LaunchpadDockController::openFolderDidChange(std::optional<QUuid> folderId) {
  isFolderOpening_ = false;
  isFolderClosing_ = false;
  // The close time is kept when no folder is open, because the refresh below may still need it for
  // the delay.
  if (folderId) {
    folderCloseStartedAt_.reset();
    launchFolderRestorePending_ = false;
  }
  announcedFolderOpen_ = folderId.has_value();
  refresh();
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (alive.lock()) announcedFolderOpen_.reset();
  });
}

void LaunchpadDockController::evaluateLaunchFolderRestore() {
  // Empty means not yet decided; after the first evaluation, or once a folder has opened, this
  // returns at once.
  if (launchFolderRestorePending_) return;
  bool pending = false;
  if (settings_.folderPersistenceOnLaunch() == FolderPersistenceOnLaunch::always && settings_.wasInFolderView) {
    if (const auto last = settings_.lastSelectedFolderID()) {
      for (const Folder& folder : apps_.folders()) {
        if (folder.id.toString(QUuid::WithoutBraces).compare(*last, Qt::CaseInsensitive) == 0) {
          pending = true;
          break;
        }
      }
    }
  }
  launchFolderRestorePending_ = pending;
  if (!pending) return;
  log(QStringLiteral("Folder will be restored on launch; keeping the Dock hidden"));
  // Gives up after 2 seconds if the folder has not opened, so that the Dock does not stay hidden.
  after(2.0, [this] {
    if (launchFolderRestorePending_ == true) {
      launchFolderRestorePending_ = false;
      refresh();
    }
  });
}

std::optional<bool> LaunchpadDockController::recoverLeftBehindAutoHide() {
  // One check per controller: later on, the stored key is this instance's own and not a leftover.
  if (hasCheckedCrashRecovery_) return std::nullopt;
  hasCheckedCrashRecovery_ = true;
  if (savedUserAutoHide_ || !defaults_.contains(savedUserAutoHideKey)) return std::nullopt;
  const bool value = defaults_.boolValue(savedUserAutoHideKey);
  log(QStringLiteral("Restoring Dock auto-hide=") + boolText(value) + QStringLiteral(" left behind by a previous instance"));
  backend_->writeAutoHideNow(value);
  // Removed after the write, so that an instance killed in between leaves the value for the next
  // start.
  defaults_.remove(savedUserAutoHideKey);
  return value;
}

void LaunchpadDockController::shutdown() {
  // Set first, so that no later refresh takes control again.
  isShuttingDown_ = true;
  restoreUserAutoHide(true, false);
}

void LaunchpadDockController::handleCoreDockFailure() {
  // Forgetting the applied value makes the refresh write it again.
  appliedAutoHide_.reset();
  syncAutomationDenied();
  refresh();
}

void LaunchpadDockController::syncAutomationDenied() {
  const bool denied = backend_->usesAppleScriptFallback() && backend_->isAutomationDenied();
  if (denied != isAutomationPermissionDenied_) isAutomationPermissionDenied_ = denied;
}
