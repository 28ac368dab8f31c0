/*
 * Answers the settings object by passing each request to the autostart entry, the application's
 * event monitors, the desktop's appearance or the catalogue's static state. An appearance change
 * is written to the user defaults before the callback runs, so a callback that reads the key finds
 * the new value.
 */
#include "app/shell_settings_system.h"

#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/appearance.h"
#include "kit/backend.h"

namespace {

// The desktop's appearance reaches the settings object as the platform's appearance key.
void publishDesktopAppearance(bool dark) {
  // Light is written out too, so a change from dark to light replaces the earlier Dark.
  kit::standardUserDefaults().registerDefaults(
      {{QStringLiteral("AppleInterfaceStyle"), dark ? QStringLiteral("Dark") : QStringLiteral("Light")}});
}

}  // namespace

ShellSettingsSystem::ShellSettingsSystem(QString autostartPath) : autostartPath_(std::move(autostartPath)) {}

std::optional<bool> ShellSettingsSystem::readLoginItemStatus() { return readAutostartEntry(autostartPath_); }

std::optional<quint64> ShellSettingsSystem::installLeftMouseUpMonitor(std::function<void()> onLeftMouseUp) {
  return kit::application().addLocalMonitor(kit::EventMasks::leftMouseUp,
                                            [onLeftMouseUp](const kit::Event& e) -> std::optional<kit::Event> {
                                              onLeftMouseUp();
                                              // The event is handed back unchanged: this monitor
                                              // only watches.
                                              return e;
                                            });
}

std::shared_ptr<void> ShellSettingsSystem::observeApplicationAppearance(std::function<void()> onChange) {
  // The caller gets one call with the present appearance before this returns; the observer below
  // reports later changes.
  publishDesktopAppearance(kit::desktopPrefersDark());
  onChange();
  return kit::observeDesktopAppearance([onChange](bool dark) {
    publishDesktopAppearance(dark);
    onChange();
  });
}

std::shared_ptr<PinchGestureRecognizer> ShellSettingsSystem::makePinchGestureManager() {
  return pinchMaker_ ? pinchMaker_() : nullptr;
}

void ShellSettingsSystem::clearLocalizedNamesCache() { AppManager::replaceLocalizedNamesCache({}); }

void ShellSettingsSystem::resetDidLocalizeNamesThisLaunch() { AppManager::didLocalizeNamesThisLaunch = false; }
