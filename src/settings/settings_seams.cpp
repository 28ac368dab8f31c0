/*
 * Keeps the process-wide hooks and the shared pinch recognizer in function-local statics built on
 * first use. A recognizer that could not be made is not remembered, so the next request tries the
 * hook again.
 */
#include "settings/settings_seams.h"

#include "kit/backend.h"

SettingsSeams& settingsSeams() {
  static SettingsSeams seams;
  return seams;
}

std::shared_ptr<PinchGestureRecognizer>& sharedPinchGestureManager() {
  static std::shared_ptr<PinchGestureRecognizer> reference;
  return reference;
}

PinchGestureRecognizer* obtainSharedPinchGestureManager() {
  auto& reference = sharedPinchGestureManager();
  if (!reference) reference = callSeam(settingsSeams().makePinchGestureManager);
  return reference.get();
}

QPointF currentPointerLocation() {
  if (const auto& hook = settingsSeams().pointerLocation) return hook();
  return kit::backend().screens().pointerLocation();
}
