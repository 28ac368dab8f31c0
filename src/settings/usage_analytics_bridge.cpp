/*
 * Every entry point that can turn collection on or send an event reads the setting afresh, so a
 * change takes effect at the next call. The flag isAnalyticsConfigured_ only remembers that this
 * object switched collection on and therefore has something to switch off and reset. Logging an
 * event configures the reporter first, so events need no earlier start-up call.
 */
#include "settings/usage_analytics_bridge.h"

#include "diagnostics/log_manager.h"
#include "kit/usage_analytics.h"
#include "settings/settings_manager.h"

UsageAnalyticsBridge& UsageAnalyticsBridge::shared() {
  static UsageAnalyticsBridge* bridge = new UsageAnalyticsBridge(
      SettingsManager::shared(), kit::UsageAnalytics::shared(),
      [](const QString& line) { LogManager::shared().log(line); });
  return *bridge;
}

UsageAnalyticsBridge::UsageAnalyticsBridge(SettingsManager& settings, kit::UsageAnalytics& reporter,
                                           std::function<void(const QString&)> log)
    : settings_(settings), reporter_(reporter), log_(std::move(log)) {}

void UsageAnalyticsBridge::configureAnalyticsIfAllowed() {
  if (!settings_.sendAnonymousUsageData()) {
    if (log_) log_(QStringLiteral("LAUNCH: Analytics skipped: anonymous usage data is disabled"));
    return;
  }
  // A reporter that already has its configuration is not configured again, yet the flag and
  // collection are still set, so turning the setting off and on within one run works.
  if (!reporter_.hasDefaultConfiguration()) reporter_.configure();
  isAnalyticsConfigured_ = true;
  reporter_.setCollectionEnabled(true);
}

void UsageAnalyticsBridge::applyAnalyticsPreference() {
  if (settings_.sendAnonymousUsageData()) {
    configureAnalyticsIfAllowed();
    return;
  }
  // With the flag false nothing was switched on through this object, so the reporter's state and
  // data stay untouched.
  if (!isAnalyticsConfigured_) return;
  reporter_.setCollectionEnabled(false);
  reporter_.resetAnalyticsData();
  isAnalyticsConfigured_ = false;
  if (log_) log_(QStringLiteral("Analytics collection disabled by the user's preference"));
}

void UsageAnalyticsBridge::logAnalyticsEvent(const QString& name, const QVariantMap& parameters) {
  if (!settings_.sendAnonymousUsageData()) return;
  configureAnalyticsIfAllowed();
  if (!isAnalyticsConfigured_ && !reporter_.hasDefaultConfiguration()) return;
  reporter_.logEvent(name, parameters);
}
