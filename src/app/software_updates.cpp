/*
 * Answers update checks without contacting any source, keeps the update windows above the compact
 * launcher, and tracks the App Management permission. A user's check queues its window raises and
 * then shows a modal alert, while the background check only counts and logs. The permission
 * manager recomputes its status when it is built, when the program becomes active and around each
 * request, and tells its observers only when the value changed. Work that it queues or registers
 * holds a weak token, so a callback arriving after its destruction does nothing.
 */
#include "app/software_updates.h"

#include "diagnostics/log_manager.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_bundle.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/main_window_configuration.h"

namespace {

constexpr int kRaiseCount = 18;
constexpr double kRaiseSpacing = 0.08;
// One day in seconds: 24 × 60 × 60.
constexpr double kDefaultCheckInterval = 86400;

}  // namespace

// --- The updater controller stand-in ----------------------------------------------------------------

SoftwareUpdateController& SoftwareUpdateController::shared() {
  static SoftwareUpdateController controller([](const QString& line) { LogManager::shared().log(line); });
  return controller;
}

SoftwareUpdateController::SoftwareUpdateController(std::function<void(const QString&)> log) : log_(std::move(log)) {}

void SoftwareUpdateController::checkForUpdates() {
  ++userChecks_;
  if (log_) log_(QStringLiteral("Updates: user-initiated check, no update source on this system"));
  kit::Alert alert;
  alert.style = kit::Alert::Style::informational;
  alert.messageText = kit::localized("SoftwareUpdate", "You're up to date", "Update check result title");
  const QString version = kit::backend().mainBundle().infoString(QStringLiteral("CFBundleShortVersionString"));
  alert.informativeText = kit::localized("SoftwareUpdate", "Tilefold %1 is the newest version available.",
                                         "Update check result message")
                              .arg(version.isEmpty() ? QStringLiteral("1.0") : version);
  alert.addButton(kit::localized("SoftwareUpdate", "OK", "OK button"));
  alert.runModal();
}

void SoftwareUpdateController::checkForUpdatesInBackground() {
  ++backgroundChecks_;
  if (log_) log_(QStringLiteral("Updates: background check, no update source on this system"));
}

void checkForUpdates(SettingsManager& settings, SoftwareUpdateController& controller) {
  // The raises are queued first: the stand-in's answer is modal and they lift its window.
  if (settings.compactMode()) {
    for (int i = 0; i < kRaiseCount; ++i) kit::mainQueue().after(i * kRaiseSpacing, [] { raiseUpdateWindows(); });
  }
  controller.checkForUpdates();
}

void configureAutomaticUpdates(SettingsManager& settings, SoftwareUpdateController& controller,
                               kit::UserDefaults& defaults) {
  const bool automatic = settings.autoCheckUpdatesDaily();
  // The setting is mirrored even when it is off, so the stored preference never keeps an outdated
  // "on".
  defaults.set(SoftwareUpdateController::automaticChecksKey, automatic);
  if (!automatic) return;
  // Only a missing interval gets the default; one already stored is kept.
  if (!defaults.contains(SoftwareUpdateController::checkIntervalKey)) {
    defaults.set(SoftwareUpdateController::checkIntervalKey, kDefaultCheckInterval);
  }
  // The flag lives in the user defaults and so outlasts the run. With daily checks off the
  // function returns before this point, which leaves the first check pending until a call finds
  // them on.
  if (defaults.boolValue(SoftwareUpdateController::firstBackgroundCheckKey)) return;
  controller.checkForUpdatesInBackground();
  defaults.set(SoftwareUpdateController::firstBackgroundCheckKey, true);
}

// Matches by title, ignoring case, so "Software Update" and "SOFTWARE UPDATE 2" both count. The
// main window is excluded by its identifier even if its title matches.
bool isUpdateFrameworkWindow(const kit::Window& window) {
  if (!window.title().toLower().contains(QStringLiteral("software update"))) return false;
  return window.identifier() != kMainWindowIdentifier;
}

namespace {

void liftUpdateWindow(kit::Window& window) {
  if (window.level() != kit::WindowLevel::floating) window.setLevel(kit::WindowLevel::floating);
  window.makeKeyAndOrderFront();
  window.orderFrontRegardless();
}

}  // namespace

void raiseUpdateWindows() {
  // Matching windows are gathered before any is lifted, so the order is not changed during the
  // walk over the application's windows.
  std::vector<kit::Window*> windows;
  for (kit::Window* w : kit::application().windows()) {
    if (isUpdateFrameworkWindow(*w)) windows.push_back(w);
  }
  // With no update window open, the timed raises end here and do not pull the program to the
  // front.
  if (windows.empty()) return;
  for (kit::Window* w : windows) liftUpdateWindow(*w);
  kit::application().activate(true);
}

void raiseUpdateFrameworkWindow(SettingsManager& settings, kit::Window* window) {
  if (!settings.compactMode() || !window || !isUpdateFrameworkWindow(*window)) return;
  liftUpdateWindow(*window);
  kit::application().activate(true);
}

// --- App Management permission ------------------------------------------------------------------------

UpdatePermissionManager& UpdatePermissionManager::shared() {
  // The desktop has no privacy database: its functions cannot be found.
  static UpdatePermissionManager manager(kit::backend().mainBundle().executablePath, PrivacyInterface{},
                                         [](const QString& line) { LogManager::shared().log(line); });
  return manager;
}

UpdatePermissionManager::UpdatePermissionManager(QString programPath, PrivacyInterface privacy,
                                                 std::function<void(const QString&)> log)
    : programPath_(std::move(programPath)), privacy_(std::move(privacy)), log_(std::move(log)) {
  // No observer can be registered yet, so the first move away from unknown is logged but reaches
  // no handler; later observers read status() for the starting value.
  refresh();
  std::weak_ptr<bool> alive = alive_;
  becomeActiveObserver_ = kit::notificationCenter().addObserver(kit::AppNotification::didBecomeActive,
                                                                [this, alive](const kit::Notification&) {
                                                                  if (!alive.expired()) refresh();
                                                                });
}

UpdatePermissionManager::~UpdatePermissionManager() {
  // The shared manager is a static destroyed at program exit, when the backend may already be
  // gone.
  if (becomeActiveObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(becomeActiveObserver_);
}

QString UpdatePermissionManager::description(Status status) {
  switch (status) {
    case Status::authorized: return QStringLiteral("authorized");
    case Status::denied: return QStringLiteral("denied");
    case Status::notDetermined: return QStringLiteral("notDetermined");
    case Status::unknown: break;
  }
  return QStringLiteral("unknown");
}

// The path decides first: a program under "/opt/" is authorized without a preflight call. Under
// "/Applications/" the preflight result is mapped, so 1 gives denied, while 7, an empty result or
// a missing function gives unknown.
UpdatePermissionManager::Status UpdatePermissionManager::currentAppManagementStatus() const {
  if (!programPath_.startsWith(QStringLiteral("/Applications/"))) return Status::authorized;
  const std::optional<int> result = privacy_.preflight ? privacy_.preflight() : std::nullopt;
  if (!result) return Status::unknown;
  switch (*result) {
    case 0: return Status::authorized;
    case 1: return Status::denied;
    case 2: return Status::notDetermined;
    default: return Status::unknown;
  }
}

void UpdatePermissionManager::refresh() {
  const Status current = currentAppManagementStatus();
  if (current == status_) return;
  if (log_) {
    log_(QStringLiteral("UpdatePermissionManager: App Management status ") + description(status_) +
         QStringLiteral(" → ") + description(current));
  }
  // The status is stored before the handlers run, so they read the new value. They run from a copy
  // of the list, because a handler that calls observeStatus would otherwise invalidate the loop.
  status_ = current;
  const auto observers = observers_;
  for (const auto& o : observers) o();
}

void UpdatePermissionManager::requestIfNeeded() {
  std::weak_ptr<bool> alive = alive_;
  auto work = [this, alive] {
    if (!alive.expired()) requestPermission();
  };
  // On the main thread the request starts before this returns; from another thread it is queued,
  // and the token is tested when it runs.
  if (kit::mainQueue().isMainThread()) work();
  else kit::mainQueue().async(work);
}

void UpdatePermissionManager::requestPermission() {
  // The stored status may be stale, so it is recomputed before deciding. Only notDetermined leads
  // to a request, and a second call while one is running does nothing.
  refresh();
  if (status_ != Status::notDetermined || isRequesting_) return;
  std::weak_ptr<bool> alive = alive_;
  auto done = [this, alive](bool granted) {
    // The answer may come on any thread, so both the token test and the state change are moved to
    // the main queue.
    kit::mainQueue().async([this, alive, granted] {
      if (!alive.expired()) finishRequest(granted);
    });
  };
  // Returns before isRequesting_ is set, so a missing function does not block later calls.
  if (!privacy_.request) {
    if (log_) log_(QStringLiteral("UpdatePermissionManager: TCCAccessRequest unavailable"));
    return;
  }
  // Set before the call, so that code reached from within the request already sees it as running.
  isRequesting_ = true;
  if (log_) log_(QStringLiteral("UpdatePermissionManager: requesting App Management permission"));
  privacy_.request(done);
}

// The answer itself is only logged: the status comes from a new preflight, so granted=true does
// not by itself make it authorized. The flag is cleared first, so observers called by refresh()
// see no request running.
void UpdatePermissionManager::finishRequest(bool granted) {
  isRequesting_ = false;
  if (log_) {
    log_(QStringLiteral("UpdatePermissionManager: request completed, granted=") +
         (granted ? QStringLiteral("true") : QStringLiteral("false")));
  }
  refresh();
}

void UpdatePermissionManager::openPrivacyPane() {
  if (privacy_.openSettingsPane) privacy_.openSettingsPane();
}
