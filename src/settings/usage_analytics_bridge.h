#pragma once
// The launcher's side of usage analytics: switches the reporter on and off from the setting for
// anonymous usage data (configured once per run, its data reset when the user turns it off) and
// reports the few named events the program sends, only while that setting is on. Main thread only.

#include <QString>
#include <QVariantMap>
#include <functional>

namespace kit {
class UsageAnalytics;
}
class SettingsManager;

class UsageAnalyticsBridge {
 public:
  // Over the shared settings, the shared reporter and the session log.
  static UsageAnalyticsBridge& shared();
  UsageAnalyticsBridge(SettingsManager& settings, kit::UsageAnalytics& reporter,
                       std::function<void(const QString&)> log);

  // With the setting on: configures the reporter unless it already is, and turns collection on.
  void configureAnalyticsIfAllowed();
  // Follows the setting: on configures as above; off, after collection was on in this run,
  // turns it off and resets the reporter's data.
  void applyAnalyticsPreference();
  // Reports the event while the setting is on; never fails towards the caller.
  void logAnalyticsEvent(const QString& name, const QVariantMap& parameters = {});

  bool isAnalyticsConfigured() const { return isAnalyticsConfigured_; }

 private:
  SettingsManager& settings_;
  kit::UsageAnalytics& reporter_;
  std::function<void(const QString&)> log_;
  bool isAnalyticsConfigured_ = false;
};
