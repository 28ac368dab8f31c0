// The drag-and-drop (jiggle) mode of the input hub, entered by holding Option in the launcher
// window or by a click-and-hold on a tile, and the suppression windows that keep a Force Touch on
// a tile from also counting as a tap or a click-and-hold.

#include "triggers/global_event_manager.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/window.h"

namespace {

const QString kCancelDragDropDrag = QStringLiteral("CancelDragDropDrag");

bool holds(const std::function<bool()>& hook) { return hook && hook(); }

}  // namespace

void GlobalEventManager::installFlagsChangedMonitor() {
  // The Option state and the shortcut kind are read while the event is at hand and carried to the
  // next turn, so a quick press and release arrive as two separate changes. The event itself is
  // passed on in every case.
  const auto handler = [this, alive = std::weak_ptr<bool>(alive_)](const kit::Event& event) {
    const auto live = alive.lock();
    if (live && *live && isLauncherInputWindow(event.window)) {
      const bool option = (event.modifierFlags & kit::ModifierFlag::option) != 0;
      const OpenShortcutType shortcut = shortcutKind();
      kit::mainQueue().async([this, alive, option, shortcut] {
        const auto stillLive = alive.lock();
        if (stillLive && *stillLive) handleOptionKeyChange(option, shortcut);
      });
    }
    return std::optional<kit::Event>(event);
  };
  flagsChangedEventMonitor = hooks_.addLocalMonitor
                                 ? hooks_.addLocalMonitor(kit::EventMasks::flagsChanged, handler)
                                 : kit::application().addLocalMonitor(kit::EventMasks::flagsChanged, handler);
}

void GlobalEventManager::updateDragDropMode() {
  const bool want = isOptionDragDropModeActive || isMouseDragDropModeActive;
  // Two sources feed one published mode, so releasing Option while a click-and-hold is active
  // changes nothing and observers hear only real changes.
  if (want == isDragDropModeActive) return;
  isDragDropModeActive = want;
  isJiggleModeActive = want;
  // An observer may end its own or another's subscription.
  const auto observers = *dragDropObservers_;
  // The loop walks a copy, so erasing entries cannot disturb it. The lookup in the live map skips
  // an observer removed by an earlier one; one added meanwhile first hears the next change.
  for (const auto& [token, changed] : observers) {
    if (dragDropObservers_->count(token)) changed(want);
  }
}

std::function<void()> GlobalEventManager::observeDragDropMode(std::function<void(bool)> changed) {
  const quint64 token = nextDragDropObserver_++;
  (*dragDropObservers_)[token] = std::move(changed);
  // The weak reference lets the returned function outlive the manager, and erasing a token that is
  // already gone does nothing.
  return [observers = std::weak_ptr(dragDropObservers_), token] {
    if (const auto held = observers.lock()) held->erase(token);
  };
}

void GlobalEventManager::handleOptionKeyChange(bool optionDown, OpenShortcutType shortcut) {
  if (optionDown) {
    // An Option press during a tile drag is ignored, but a release is still handled below.
    if (holds(hooks_.isDragging)) return;
    if (shortcut != OpenShortcutType::leftCmdLeftOpt && shortcut != OpenShortcutType::rightCmdRightOpt) {
      isOptionDragDropModeActive = true;
      updateDragDropMode();
      return;
    }
    // The shortcut itself uses Option: only a held Option enters the mode.
    if (dragDropActivationWorkItem) kit::mainQueue().cancel(*dragDropActivationWorkItem);
    // Any earlier timer was cancelled just above, so the 0.2 s count from the latest change with
    // Option down.
    dragDropActivationWorkItem = kit::mainQueue().after(dragDropDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
      const auto live = alive.lock();
      if (!live || !*live) return;
      // The timer has fired, so its id is dropped before a later release could try to cancel it.
      dragDropActivationWorkItem.reset();
      // The modifiers are read afresh because a release outside the launcher window never reaches
      // handleOptionKeyChange and so could not cancel the timer.
      if (!(kit::application().currentModifierFlags() & kit::ModifierFlag::option)) return;
      isOptionDragDropModeActive = true;
      updateDragDropMode();
    });
    return;
  }
  if (dragDropActivationWorkItem) {
    kit::mainQueue().cancel(*dragDropActivationWorkItem);
    dragDropActivationWorkItem.reset();
  }
  isOptionDragDropModeActive = false;
  // The pending press is let go before observers learn that the mode ended, and is kept while
  // click-and-hold still sustains the mode.
  if (!isMouseDragDropModeActive) endPendingPressDrag();
  updateDragDropMode();
}

void GlobalEventManager::setMouseDragDropMode(bool on) {
  // The conditions are judged on the later turn, not at the call: a drag that has begun by then
  // blocks entering the mode, but not leaving it.
  kit::mainQueue().async([this, on, alive = std::weak_ptr<bool>(alive_)] {
    const auto live = alive.lock();
    if (!live || !*live) return;
    if (on && holds(hooks_.isDragging)) return;
    if (!on && !isOptionDragDropModeActive) endPendingPressDrag();
    isMouseDragDropModeActive = on;
    updateDragDropMode();
  });
}

void GlobalEventManager::exitDragDropMode() {
  if (dragDropActivationWorkItem) {
    kit::mainQueue().cancel(*dragDropActivationWorkItem);
    dragDropActivationWorkItem.reset();
  }
  endPendingPressDrag();
  isMouseDragDropModeActive = false;
  isOptionDragDropModeActive = false;
  // Both sources are cleared before this single update, so observers get one change and no state
  // in between.
  updateDragDropMode();
}

void GlobalEventManager::endPendingPressDrag() {
  const bool pressed = hooks_.draggedAppId && hooks_.draggedAppId().has_value();
  // Only a press that has not become a drag is cancelled; a running drag is left alone.
  if (!pressed || holds(hooks_.isDragging)) return;
  kit::notificationCenter().post(kCancelDragDropDrag);
  // The cancel runs inside the transaction so that changes it makes take the 0.3 s ease.
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(0.3);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  if (hooks_.cancelDrag) hooks_.cancelDrag();
  kit::Transaction::commit();
}

bool GlobalEventManager::cancelIconDrag() {
  const bool pressed = hooks_.draggedAppId && hooks_.draggedAppId().has_value();
  // Unlike endPendingPressDrag this also ends a running drag; any one of the three signs is
  // enough. False means there was nothing to cancel.
  if (!isIconDragSessionActive && !holds(hooks_.isDragging) && !pressed) return false;
  kit::notificationCenter().post(kCancelDragDropDrag);
  if (hooks_.endDragging) hooks_.endDragging();
  if (hooks_.clearDropTarget) hooks_.clearDropTarget();
  return true;
}

bool GlobalEventManager::shouldSuppressIconTap() {
  if (!forceTouch.suppressIconTapAfterForceTouchUntil) return false;
  const double until = *forceTouch.suppressIconTapAfterForceTouchUntil;
  // The deadline is used up by the first tap asked about, whatever the answer. With a deadline of
  // 12.0, a tap at 11.8 is suppressed and the next at 11.9 counts.
  forceTouch.suppressIconTapAfterForceTouchUntil.reset();
  return kit::clock().mediaTime() <= until;
}

bool GlobalEventManager::shouldSuppressMouseDragDrop() {
  // A press still in progress suppresses regardless of the deadline. The deadline here is not used
  // up by asking: it answers true up to and including its time, and is cleared by the first call
  // after it.
  if (forceTouch.isForceTouchIconPressActive) return true;
  if (!forceTouch.suppressMouseDragDropAfterForceTouchUntil) return false;
  if (kit::clock().mediaTime() > *forceTouch.suppressMouseDragDropAfterForceTouchUntil) {
    forceTouch.suppressMouseDragDropAfterForceTouchUntil.reset();
    return false;
  }
  return true;
}
