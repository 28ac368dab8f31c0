/*
 * Follows a press with two flags, held and inside, and asks for a redraw when they change. `press`
 * comes first: without it a drag or cancel does nothing and a release is no click.
 */
#include "kit/press_tracking.h"

#include "kit/view.h"

namespace kit {

PressTracking::PressTracking(View& control, Look look, std::function<QRectF()> activeArea)
    : control_(control), look_(look), activeArea_(std::move(activeArea)) {}

bool PressTracking::contains(const Event& event) const {
  const QRectF area = activeArea_ ? activeArea_() : control_.bounds();
  return area.contains(control_.locationOf(event));
}

void PressTracking::press(const Event& event) {
  pressed_ = true;
  inside_ = contains(event);
  lookChanged();
}

void PressTracking::drag(const Event& event) {
  if (!pressed_) return;
  const bool inside = contains(event);
  if (inside == inside_) return;
  inside_ = inside;
  lookChanged();
}

bool PressTracking::release(const Event& event) {
  if (!pressed_) return false;
  pressed_ = false;
  lookChanged();
  // Tested afresh at the release point, which may differ from the last drag's.
  return contains(event);
}

void PressTracking::cancel() {
  if (!pressed_) return;
  pressed_ = false;
  lookChanged();
}

void PressTracking::lookChanged() {
  if (look_ == Look::redrawn) control_.setNeedsDisplay();
}

}  // namespace kit
