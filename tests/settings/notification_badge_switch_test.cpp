/*
 * Toggles the badge setting through SettingsManager and records each monitoring request together
 * with what the user defaults hold at that moment. The slot runs inside the toggle call, so
 * reading the defaults there shows that the value is stored before the request goes out.
 */
#include "settings/notification_badge_switch.h"

#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The badges checkbox and the menu item share this one switch: the setting first, then the poller.
TEST(NotificationBadgeSwitch, StoresTheSettingThenDrivesThePoller) {
  kit::TestBackend backend;
  kit::UserDefaults defaults(QStringLiteral("com.marvek.ostrel.app"), QString(), &backend.virtualClock());
  SettingsManager settings(defaults);
  // Work left pending by the constructor runs out before the slot is connected, so it cannot add
  // to the recorded calls.
  backend.virtualClock().runUntilIdle();
  QStringList calls;
  const QMetaObject::Connection poller =
      QObject::connect(&settings, &SettingsManager::notificationBadgeMonitoringRequested, [&](bool on) {
        calls << QStringLiteral("monitoring=%1 stored=%2").arg(on).arg(defaults.object("showNotificationBadges").toBool());
      });
  for (const bool on : {true, false, true}) settings.showNotificationBadgesToggle(on);
  QObject::disconnect(poller);
  settings.showNotificationBadgesToggle(false);  // unwired: the setting alone
  EXPECT_EQ(calls, (QStringList{"monitoring=1 stored=1", "monitoring=0 stored=0", "monitoring=1 stored=1"}));
  EXPECT_FALSE(settings.showNotificationBadges());
}

}  // namespace
