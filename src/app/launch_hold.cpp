// The launch hold and bringing the launched application to the front.

#include "app/window_control.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/workspace.h"
#include "settings/settings_manager.h"

#include <QtDebug>

namespace {
// Makes the check run 50 ms after the hold's end, so a timer that fires slightly early does not
// find the hold still active and have to be scheduled again.
constexpr double kHoldCheckSlack = 0.05;
}

// The end itself is exclusive: at exactly the stored time the hold is already over. No stored time
// means no hold.
bool WindowControl::isLaunchHoldActive() const {
  return settings_.launchAnimationHoldUntil && kit::clock().now() < *settings_.launchAnimationHoldUntil;
}

bool WindowControl::hasLaunchHoldClickMonitor() const { return settings_.launchHoldClickMonitor.has_value(); }

// A call can lengthen the hold but not shorten it. With a hold ending at 10.0 s, a call at 9.0 s
// for 0.5 s offers 9.5 s and is ignored; a call for 2 s moves the end to 11.0 s.
void WindowControl::extendLaunchAnimationHold(double seconds) {
  const QDateTime candidate = kit::clock().now().addMSecs(qRound64(seconds * 1000.0));
  auto& until = settings_.launchAnimationHoldUntil;
  if (!until || candidate >= *until) until = candidate;
  installLaunchHoldClickMonitor();
}

void WindowControl::installLaunchHoldClickMonitor() {
  if (!kit::mainQueue().isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) installLaunchHoldClickMonitor();
    });
    return;
  }
  // One monitor serves the whole hold. An extension needs no new timer either, because the check
  // already scheduled finds the later end and schedules itself again.
  if (settings_.launchHoldClickMonitor) return;
  std::weak_ptr<bool> alive = alive_;
  // A global monitor sees only clicks that went to other programs.
  settings_.launchHoldClickMonitor = kit::application().addGlobalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::rightMouseDown, [this, alive](const kit::Event&) {
        if (!alive.expired()) endLaunchHoldByClick();
      });
  scheduleLaunchHoldCheck();
}

// Waits for what is left of the hold plus the slack: 1.2 s left gives 1.25 s, and a hold that has
// passed or was cleared gives 0.05 s.
void WindowControl::scheduleLaunchHoldCheck() {
  double remaining = 0;
  if (settings_.launchAnimationHoldUntil) {
    remaining = std::max(0.0, kit::clock().now().msecsTo(*settings_.launchAnimationHoldUntil) / 1000.0);
  }
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(remaining + kHoldCheckSlack, [this, alive] {
    if (!alive.expired()) checkLaunchAnimationHold();
  });
}

void WindowControl::checkLaunchAnimationHold() {
  // The click may have ended the hold before this timer fired; with the monitor gone there is
  // nothing left to check and the chain of timers stops.
  if (!settings_.launchHoldClickMonitor) return;
  if (isLaunchHoldActive()) {
    scheduleLaunchHoldCheck();
    return;
  }
  removeLaunchHoldClickMonitor();
}

void WindowControl::endLaunchHoldByClick() {
  // Read before the reset below, which would make the hold look inactive. A click that arrives
  // after the end but before the check only removes the monitor and posts nothing.
  const bool wasActive = isLaunchHoldActive();
  settings_.launchAnimationHoldUntil.reset();
  removeLaunchHoldClickMonitor();
  if (!wasActive) return;
  qInfo().noquote() << QStringLiteral("SettingsManager - Click outside Tilefold ended the launch hold");
  kit::notificationCenter().post(launchHoldEndedByClickNotification);
}

void WindowControl::removeLaunchHoldClickMonitor() {
  if (!settings_.launchHoldClickMonitor) return;
  // The token is cleared even without a backend, as nothing is left then to unregister the monitor
  // from.
  if (kit::hasBackend()) kit::application().removeMonitor(*settings_.launchHoldClickMonitor);
  settings_.launchHoldClickMonitor.reset();
}

void WindowControl::registerLaunchedApp(std::optional<LaunchedApplication> app, std::optional<QString> name) {
  if (!kit::mainQueue().isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive, app, name] {
      if (!alive.expired()) setPendingLaunchActivation(app, name);
    });
    return;
  }
  setPendingLaunchActivation(std::move(app), std::move(name));
}

// An absent part leaves the value stored earlier, so the application and its name may arrive in
// separate calls. While an external launch is in progress they are only stored, and
// activatePendingLaunchedApp() uses them later.
void WindowControl::setPendingLaunchActivation(std::optional<LaunchedApplication> app, std::optional<QString> name) {
  if (app) pendingLaunch_ = std::move(app);
  if (name && !name->isEmpty()) settings_.pendingLaunchAppName = name;
  if (!settings_.isLaunchingExternalApp) activatePendingLaunchedApp();
}

void WindowControl::activatePendingLaunchedApp() {
  if (!kit::mainQueue().isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) bringLaunchedAppToFront();
    });
    return;
  }
  bringLaunchedAppToFront();
}

void WindowControl::bringLaunchedAppToFront() {
  // Cleared before the action runs, so an application registered from within the action is brought
  // forward at once instead of only being stored.
  settings_.isLaunchingExternalApp = false;
  // Taken out of the settings before it is called, so a nested call of this method cannot run the
  // same action twice.
  if (auto action = std::exchange(settings_.pendingActionAfterClose, nullptr)) action();
  auto launched = std::exchange(pendingLaunch_, std::nullopt);
  const auto name = std::exchange(settings_.pendingLaunchAppName, std::nullopt);
  settings_.pendingLaunchActivation = QVariant();
  // A program is brought forward only by what its own launch reported (its process or its
  // bundle): a name alone may belong to another program and is not enough.
  if (!launched) {
    if (name) log(QStringLiteral("SettingsManager: Launched app '%1' not identified; not bringing it forward").arg(*name));
    return;
  }
  // A desktop entry's program may have handed its work to another process and left; its
  // windows are still found by the entry.
  const bool fromDesktopEntry = launched->bundlePath.endsWith(QLatin1String(".desktop"));
  // With a process id, the process must still be running unless a desktop entry started it;
  // without one, the bundle path is the only thing left to identify the launch by.
  if (launched->processIdentifier > 0) {
    if (!fromDesktopEntry && !kit::workspace().isProcessRunning(launched->processIdentifier)) return;
  } else if (launched->bundlePath.isEmpty()) {
    return;
  }
  if (!launched->isRegularApplication) services_.restoreLaunchMenuBar();
  services_.activateApplication(*launched);
}
