#pragma once
// The usage-analytics reporter, which this desktop does not have: a stand-in that keeps the
// events it is given in memory and logs each call. Nothing is written to disk and nothing leaves
// the machine. It records an event only once configured and while collection is on; a reset
// forgets what it holds. Main thread only.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kit {

class UsageAnalytics {
 public:
  struct Event {
    QString name;
    QVariantMap parameters;
    bool operator==(const Event&) const = default;
  };

  static UsageAnalytics& shared();
  UsageAnalytics() = default;

  // Whether a configuration is already in place (the shared reporter starts without one).
  bool hasDefaultConfiguration() const { return configured_; }
  void configure();
  bool isCollectionEnabled() const { return collectionEnabled_; }
  void setCollectionEnabled(bool enabled);
  // Forgets every event kept so far.
  void resetAnalyticsData();
  // Kept only when configured and collecting; otherwise dropped (and logged as dropped).
  void logEvent(const QString& name, const QVariantMap& parameters = {});

  const QList<Event>& events() const { return events_; }

  // Where the lines of what the stand-in was asked go (the shared one: the session log).
  std::function<void(const QString&)> log;

 private:
  void say(const QString& line) const;

  bool configured_ = false;
  bool collectionEnabled_ = false;
  QList<Event> events_;
};

}  // namespace kit
