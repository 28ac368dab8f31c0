#include "settings/notification_badge_switch.h"

#include "settings/settings_manager.h"

std::function<void(bool on)>& notificationBadgeMonitoring() {
  static std::function<void(bool on)> hook;
  return hook;
}

void showNotificationBadgesToggle(SettingsManager& settings, bool on) {
  settings.setShowNotificationBadges(on);
  if (const auto& monitoring = notificationBadgeMonitoring()) monitoring(on);
}
