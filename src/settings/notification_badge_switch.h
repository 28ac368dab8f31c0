#pragma once
// The Dock-badge poller's half of the one switch of the notification badges
// (`SettingsManager::showNotificationBadgesToggle`): the setting is stored first, then the poller
// is started or stopped. Main thread.

#include <functional>

class SettingsManager;

// The Dock-badge poller's half, set by the Dock integration when it is wired: on reads the badges
// once (the Accessibility prompt allowed) and polls while the launcher shows; off stops polling
// and clears the counts. Unset: the setting alone changes.
std::function<void(bool on)>& notificationBadgeMonitoring();
