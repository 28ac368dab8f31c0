/*
 * Turns global mouse events into a small state machine around one pending launch. handleMouseEvent
 * opens it on a press and schedules checkLaunchActivated on the release; that check queues itself
 * again until it reaches a verdict or runs out of time. Each accepted Dock click raises
 * generation_, so checks belonging to an earlier click end by themselves. raisedWindow_ remembers
 * which window was lifted, so only that one is lowered again.
 */
#include "dock/dock_click_monitor.h"

#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

DockClickMonitor::DockClickMonitor(SettingsManager& settings, Environment environment)
    : settings_(settings), env_(std::move(environment)) {}

DockClickMonitor::~DockClickMonitor() { *alive_ = false; }

void DockClickMonitor::log(const QString& line) const {
  if (env_.log) env_.log(QStringLiteral("DockClickMonitor - ") + line);
}

void DockClickMonitor::start() {
  // A repeated start does nothing once a monitor is in place. If installing failed, the flag stays
  // false and a later start tries again.
  if (monitorInstalled_ || !env_.addGlobalMonitor) return;
  std::weak_ptr<bool> alive = alive_;
  const kit::EventMask mask = kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp |
                              kit::EventMasks::rightMouseDown | kit::EventMasks::rightMouseUp;
  monitorInstalled_ = env_.addGlobalMonitor(mask, [this, alive](const kit::Event& event) {
    if (alive.lock()) handleMouseEvent(event);
  });
}

void DockClickMonitor::handleMouseEvent(const kit::Event& event) {
  switch (event.type) {
    case kit::EventType::leftMouseDown: {
      // Control-click is the secondary click on macOS and opens a menu, so it does not count as a
      // launch.
      if (event.modifierFlags & kit::ModifierFlag::control) return;
      if (settings_.compactMode()) return;
      kit::Window* window = env_.launcherMainWindow ? env_.launcherMainWindow() : nullptr;
      if (!window) return;
      if (!env_.isDockWindowUnderPointer || !env_.isDockWindowUnderPointer()) return;
      log(QStringLiteral("Click on the Dock"));
      ++generation_;
      isLaunchPending_ = true;
      // On a second click during a pending launch the window is already floating, so raisedWindow_
      // keeps its value from the first click.
      if (window->level() == kit::WindowLevel::normal) {
        window->setLevel(kit::WindowLevel::floating);
        raisedWindow_ = window->weak_from_this();
      }
      if (env_.dockControllerHoldsDock && env_.dockControllerHoldsDock() && env_.handDockBack) {
        env_.handDockBack(QStringLiteral("an app launch"));
      }
      return;
    }
    case kit::EventType::leftMouseUp:
    case kit::EventType::rightMouseUp: {
      if (!isLaunchPending_) return;
      const quint64 g = generation_;
      std::weak_ptr<bool> alive = alive_;
      kit::mainQueue().after(0.5, [this, alive, g] {
        if (alive.lock()) checkLaunchActivated(g, 0.0);
      });
      return;
    }
    default:
      return;
  }
}

void DockClickMonitor::checkLaunchActivated(quint64 generation, double elapsed) {
  if (generation != generation_ || !isLaunchPending_) return;
  kit::Window* window = env_.launcherMainWindow ? env_.launcherMainWindow() : nullptr;
  // The launcher is no longer visible, so the lookup cannot supply the window; the remembered one
  // is lowered instead.
  if (!window) {
    isLaunchPending_ = false;
    if (auto raised = raisedWindow_.lock()) restoreWindowLevel(raised.get());
    return;
  }
  const bool active = env_.isApplicationActive && env_.isApplicationActive();
  // While the close animation runs, an active launcher proves nothing yet, so polling goes on.
  if (active && !settings_.isCloseAnimationInProgress) {
    log(QStringLiteral("Dock click did not activate an app"));
    isLaunchPending_ = false;
    restoreWindowLevel(window);
    if (env_.reapplyPresentation) env_.reapplyPresentation();
    if (env_.clearAppLaunchRelease) env_.clearAppLaunchRelease();
    return;
  }
  // elapsed starts at 0 with the first check, half a second after the release. Thirty additions of
  // 0.1 need not give exactly 3.0, and the tolerance keeps rounding from adding a 32nd check.
  if (elapsed >= 3.0 - 1e-9) {
    isLaunchPending_ = false;
    if (auto raised = raisedWindow_.lock()) restoreWindowLevel(raised.get());
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(0.1, [this, alive, generation, elapsed] {
    if (alive.lock()) checkLaunchActivated(generation, elapsed + 0.1);
  });
}

void DockClickMonitor::restoreWindowLevel(kit::Window* window) {
  auto raised = raisedWindow_.lock();
  if (!raised || raised.get() != window) return;
  // Forgotten even if the level is then left alone. A window that is no longer floating, or is now
  // in compact mode, keeps the level it has.
  raisedWindow_.reset();
  if (window->level() == kit::WindowLevel::floating && !settings_.compactMode()) {
    window->setLevel(kit::WindowLevel::normal);
  }
}
