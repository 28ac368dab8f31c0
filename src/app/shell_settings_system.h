#pragma once
// What the shared settings object asks of the layers above it: the autostart entry for the login
// item, the application's local mouse-up monitor, the desktop's appearance, the catalogue's
// localized names, and the pinch recognizer once the trigger wiring can make one. The composition root makes the one instance
// before the settings object and keeps it for the life of the program. Main thread only, except
// `readLoginItemStatus`.

#include "settings/settings_system.h"

#include <QString>
#include <functional>
#include <memory>

class ShellSettingsSystem final : public SettingsSystem {
 public:
  using PinchMaker = std::function<std::shared_ptr<PinchGestureRecognizer>()>;

  explicit ShellSettingsSystem(QString autostartPath);

  std::optional<bool> readLoginItemStatus() override;
  std::optional<quint64> installLeftMouseUpMonitor(std::function<void()> onLeftMouseUp) override;
  std::shared_ptr<void> observeApplicationAppearance(std::function<void()> onChange) override;
  // None until the trigger wiring gave its maker: the settings object is made before the
  // presenter and the hub the recognizer drives.
  std::shared_ptr<PinchGestureRecognizer> makePinchGestureManager() override;
  // The catalogue's process-wide names cache and flag: no catalogue object needs to exist yet.
  void clearLocalizedNamesCache() override;
  void resetDidLocalizeNamesThisLaunch() override;

  void setPinchMaker(PinchMaker maker) { pinchMaker_ = std::move(maker); }

 private:
  const QString autostartPath_;
  PinchMaker pinchMaker_;
};
