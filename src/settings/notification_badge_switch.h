#pragma once
// The one switch of the notification badges (`SettingsManager::showNotificationBadgesToggle`):
// the setting is stored first, then `notificationBadgeMonitoringRequested` asks the Dock-badge
// poller, which the composition root connects, to start or stop. Main thread.
