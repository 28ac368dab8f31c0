#pragma once
// What the settings object asks of the layers above it from the moment it is built (its first
// launch already forgets localized names): the answers and actions only a higher layer can give.
// The composition root implements it; a test passes a fake. What the settings object merely
// announces later goes out as its signals instead.

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// The pinch recognizer (`PinchGestureManager`) as the settings object drives it.
class PinchGestureRecognizer {
 public:
  virtual ~PinchGestureRecognizer() = default;
  virtual void setIsEnabled(bool enabled) = 0;  // the `isEnabled` property alone
  virtual void setEnabled(bool enabled) = 0;    // `setEnabled`: sets `isEnabled` and starts or stops listening
  virtual void startIfNeeded() = 0;
  virtual void stop() = 0;
};

class SettingsSystem {
 public:
  virtual ~SettingsSystem() = default;
  // The system's login-item state. Runs on a utility background queue. None: unknown, no change.
  virtual std::optional<bool> readLoginItemStatus() = 0;
  // Installs a local left-mouse-up monitor; its token, or none when nothing was installed.
  virtual std::optional<quint64> installLeftMouseUpMonitor(std::function<void()> onLeftMouseUp) = 0;
  // Starts observing the application's appearance; `onChange` runs with the initial value and on
  // every change. Releasing the handle ends the observation; null when nothing is observed.
  virtual std::shared_ptr<void> observeApplicationAppearance(std::function<void()> onChange) = 0;
  // A new pinch recognizer (PinchGestureManager.init), or null while there is none to make.
  virtual std::shared_ptr<PinchGestureRecognizer> makePinchGestureManager() = 0;
  // The catalogue forgets every localized name it holds, and that it localized any this launch.
  virtual void clearLocalizedNamesCache() = 0;
  virtual void resetDidLocalizeNamesThisLaunch() = 0;
};

// Answers "nothing there" to every question: the system of a settings object nobody connected.
class AbsentSettingsSystem final : public SettingsSystem {
 public:
  std::optional<bool> readLoginItemStatus() override { return std::nullopt; }
  std::optional<quint64> installLeftMouseUpMonitor(std::function<void()>) override { return std::nullopt; }
  std::shared_ptr<void> observeApplicationAppearance(std::function<void()>) override { return nullptr; }
  std::shared_ptr<PinchGestureRecognizer> makePinchGestureManager() override { return nullptr; }
  void clearLocalizedNamesCache() override {}
  void resetDidLocalizeNamesThisLaunch() override {}
};

// `sharedPinchGestureManager`: the process-wide, initially empty reference to the pinch
// recognizer. Main thread only.
std::shared_ptr<PinchGestureRecognizer>& sharedPinchGestureManager();
// The reference, made through `system` when it is empty (stays empty when it makes none).
PinchGestureRecognizer* obtainSharedPinchGestureManager(SettingsSystem& system);
