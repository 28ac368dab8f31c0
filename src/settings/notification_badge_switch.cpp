#include "settings/notification_badge_switch.h"

#include "settings/settings_manager.h"

std::function<void(bool on)>& notificationBadgeMonitoring() {
  static std::function<void(bool on)> hook;
  return hook;
}

void SettingsManager::showNotificationBadgesToggle(bool on) {
  setShowNotificationBadges(on);
  if (const auto& monitoring = notificationBadgeMonitoring()) monitoring(on);
}
