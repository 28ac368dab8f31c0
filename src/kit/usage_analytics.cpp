/*
 * Keeps usage events in a list in memory and passes a line about each request to the log function,
 * when one is set. An event is kept only after configure and with collection switched on, in
 * either order; both start off.
 */
#include "kit/usage_analytics.h"

#include "kit/session_log_sink.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kit {

UsageAnalytics& UsageAnalytics::shared() {
  // Allocated once and never deleted, so it can still be used while other static objects are
  // destroyed at exit.
  static UsageAnalytics* reporter = [] {
    auto* r = new UsageAnalytics;
    r->log = reportToSessionLog;
    return r;
  }();
  return *reporter;
}

void UsageAnalytics::say(const QString& line) const {
  if (log) log(QStringLiteral("Usage analytics stand-in: ") + line);
}

void UsageAnalytics::configure() {
  configured_ = true;
  say(QStringLiteral("configured (events stay in memory)"));
}

void UsageAnalytics::setCollectionEnabled(bool enabled) {
  collectionEnabled_ = enabled;
  say(enabled ? QStringLiteral("collection on") : QStringLiteral("collection off"));
}

void UsageAnalytics::resetAnalyticsData() {
  // Counted before the clear, after which the number would be 0.
  const auto dropped = events_.size();
  events_.clear();
  say(QStringLiteral("data reset (%1 events forgotten)").arg(dropped));
}

void UsageAnalytics::logEvent(const QString& name, const QVariantMap& parameters) {
  // An event "open" with one parameter reads: open {"tab":2}.
  const QString text = parameters.isEmpty()
                           ? name
                           : name + u' ' +
                                 QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(parameters))
                                                       .toJson(QJsonDocument::Compact));
  if (!configured_ || !collectionEnabled_) {
    say(QStringLiteral("event dropped, not collecting: ") + text);
    return;
  }
  events_.push_back({name, parameters});
  say(QStringLiteral("event ") + text);
}

}  // namespace kit
