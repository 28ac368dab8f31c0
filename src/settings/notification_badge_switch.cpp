/*
 * Stores the switch before signalling, so directly connected slots run afterwards.
 */
#include "settings/notification_badge_switch.h"

#include "settings/settings_manager.h"

void SettingsManager::showNotificationBadgesToggle(bool on) {
  setShowNotificationBadges(on);
  emit notificationBadgeMonitoringRequested(on);
}
