/*
 * Keeps one shared pinch recognizer, made on first demand; a null result is not remembered, so the
 * next call asks again.
 */
#include "settings/settings_system.h"

std::shared_ptr<PinchGestureRecognizer>& sharedPinchGestureManager() {
  static std::shared_ptr<PinchGestureRecognizer> reference;
  return reference;
}

PinchGestureRecognizer* obtainSharedPinchGestureManager(SettingsSystem& system) {
  auto& reference = sharedPinchGestureManager();
  if (!reference) reference = system.makePinchGestureManager();
  return reference.get();
}
