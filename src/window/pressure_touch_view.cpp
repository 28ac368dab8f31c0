/*
 * Watches pressure events through a local monitor that exists while the view is in a window, and
 * calls back on the first deep stage inside its bounds. Each view has its own fired flag, while
 * one latch is shared by all views. The times written to the Force Touch state tell its readers
 * how long to ignore taps and drags.
 */
#include "window/pressure_touch_view.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

namespace {

bool latch = false;

double now() { return kit::clock().mediaTime(); }

// One shared record stands in for a null state, so state_ can be a reference and needs no checks.
ForceTouchState& unreadForceTouchState() {
  static ForceTouchState unread;
  return unread;
}

}  // namespace

// Settings and state are held by reference and must outlive the view.
PressureTrackingView::PressureTrackingView(std::function<void()> onForceClick, const SettingsManager& settings,
                                           ForceTouchState* state)
    : onForceClick_(std::move(onForceClick)), settings_(settings), state_(state ? *state : unreadForceTouchState()) {}

PressureTrackingView::~PressureTrackingView() { removeMonitor(); }



bool PressureTrackingView::forceClickLatch() { return latch; }
void PressureTrackingView::resetForceClickLatch() { latch = false; }

void PressureTrackingView::viewWillMoveToWindow(kit::Window* window) {
  if (!window) removeMonitor();
}

void PressureTrackingView::viewDidMoveToWindow() {
  if (window()) installMonitor();
}

// The setting is read now only: a view keeps its monitor when it changes, and one without gets
// one the next time it enters a window.
void PressureTrackingView::installMonitor() {
  if (localMonitor_ || settings_.forceTouchAction() == ForceTouchAction::none) return;
  // The monitor does not keep the view alive. The state is captured separately because the
  // mouse-down branch works without the view.
  std::weak_ptr<View> weak = weak_from_this();
  localMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::pressure | kit::EventMasks::leftMouseDown,
      [weak, &state = state_](const kit::Event& event) -> std::optional<kit::Event> {
        if (event.type == kit::EventType::leftMouseDown) {
          // A fresh click is never swallowed for an earlier Force Touch.
          if (!state.isForceTouchIconPressActive) state.suppressIconTapAfterForceTouchUntil.reset();
        } else if (const auto view = std::static_pointer_cast<PressureTrackingView>(weak.lock())) {
          view->handlePressure(event);
        }
        return event;
      });
}

void PressureTrackingView::removeMonitor() {
  if (!localMonitor_) return;
  kit::application().removeMonitor(*localMonitor_);
  localMonitor_.reset();
}

void PressureTrackingView::handlePressure(const kit::Event& event) {
  kit::Window* w = window();
  if (!w || event.window != w) return;
  // Events outside the bounds change nothing, so another tile's view does not clear the latch.
  if (!bounds().contains(locationOf(event))) return;
  ForceTouchState& state = state_;
  if (event.stage >= 2) {
    state.isForceTouchIconPressActive = true;
    // Renewed by each deep event, so the drag stays suppressed for 0.2 s after the last one; the
    // callback runs only for the first.
    state.suppressMouseDragDropAfterForceTouchUntil = now() + kMouseDragDropSuppression;
    if (hasTriggered_ || latch) return;
    // Set before the callback, so a pressure event handled during it cannot fire again.
    hasTriggered_ = latch = true;
    state.suppressIconTapAfterForceTouchUntil = now() + kIconTapSuppression;
    if (onForceClick_) onForceClick_();
    return;
  }
  // The latch counts too: if the push fired in another view, its release over this one must still
  // suppress the tap. A light press with no firing before it leaves the state alone.
  if (hasTriggered_ || latch) {
    // The pressure falls back after a firing: the click that ends it is not a tap.
    state.suppressIconTapAfterForceTouchUntil = now() + kIconTapSuppression;
    state.isForceTouchIconPressActive = false;
    state.suppressMouseDragDropAfterForceTouchUntil = now() + kMouseDragDropSuppression;
  }
  hasTriggered_ = latch = false;
}
