#pragma once
// Which tiles carry an update dot: the recently-updated dot for an application installed or
// updated and not opened since, the TestFlight dot for a TestFlight build. One record per
// application bundle, kept in the user defaults and changed on a serial queue of its own; the
// dots are published per tile path on the main thread.

#include "catalogue/app_info.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DispatchQueue;
class UserDefaults;
}

class AppUpdateIndicatorManager : public QObject {
  Q_OBJECT
 public:
  enum class Kind { recentlyUpdated, testFlight };

  struct Record {
    QString versionKey;
    QDateTime installDate;
    std::optional<QDateTime> updatedAt;
    bool dismissed = false;
    bool isTestFlight = false;
    QString signatureCheckedForVersionKey;
    friend bool operator==(const Record&, const Record&) = default;
  };

  // What a record's update reads of a bundle; each has the program's own default.
  struct Probes {
    std::function<QString(const QString& path)> bundleVersionKey;
    std::function<QDateTime(const QString& path)> bundleChangeDate;
    std::function<bool(const QString& path)> isTestFlightBuild;
    std::function<std::optional<QDateTime>(const QString& path)> lastUsedDate;
    std::function<bool(const QString& path)> fileExists;
    std::function<QDateTime()> now;
  };

  AppUpdateIndicatorManager(kit::UserDefaults& defaults, std::function<bool()> showUpdateDots,
                            std::function<QList<AppInfo>()> catalogueAppPaths, Probes probes = {});
  ~AppUpdateIndicatorManager() override;
  static AppUpdateIndicatorManager& shared();

  static inline const QString stateKey = QStringLiteral("appUpdateIndicatorState");

  // --- Main thread.
  const QHash<QString, Kind>& indicators() const { return indicators_; }
  bool isEnabled() const { return isEnabled_; }
  std::optional<Kind> indicatorKind(const AppInfo& tile) const;
  QList<AppInfo> catalogueAppPaths() const { return catalogueAppPaths_(); }
  void refresh(const QList<AppInfo>& tiles);
  void noteInstalled(const QSet<QString>& paths);
  void noteLaunch(const QString& path);
  void refreshLastUsedDates();
  void startObservingLaunches();
  void stopObservingLaunches();
  // The setting's observer: on refreshes the catalogue's dots, off clears them.
  void setEnabled(bool enabled);

  // Waits for the work queued so far (tests and the technical report).
  void waitForQueue();
  // A copy of the records, read on the queue.
  QHash<QString, Record> recordsSnapshot();

  // --- The stored state.
  static QByteArray encodeState(const QHash<QString, Record>& records);
  static std::optional<QHash<QString, Record>> decodeState(const QByteArray& data);

  // --- The record rules (on the queue).
  // The bundle behind a tile path: the alias's target, standardised.
  static QString contentPath(const QString& tilePath);
  static bool isNewerDate(const QDateTime& date, const QDateTime& now, const std::optional<QDateTime>& reference);
  static bool isSystemPath(const QString& path);
  static QString defaultBundleVersionKey(const QString& path);
  static QDateTime defaultBundleChangeDate(const QString& path);
  static std::optional<QDateTime> defaultLastUsedDate(const QString& path);
  static QDateTime distantPast();

 signals:
  void indicatorsChanged();

 private:
  void updateRecord(const QString& path, const QDateTime& now);
  QHash<QString, Kind> computeIndicators() const;
  void save();
  void saveAndPublish(const std::weak_ptr<bool>& alive);
  void publish(const QHash<QString, Kind>& dots, std::optional<quint64> generation);
  QSet<QString> matchingKeys(const QString& launchedPath) const;

  kit::UserDefaults& defaults_;
  std::function<bool()> showUpdateDots_;
  std::function<QList<AppInfo>()> catalogueAppPaths_;
  Probes probes_;
  std::unique_ptr<kit::DispatchQueue> queue_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Main thread.
  QHash<QString, Kind> indicators_;
  bool isEnabled_ = false;
  std::optional<quint64> launchObserver_;
  quint64 refreshGeneration_ = 0;

  // The queue.
  QHash<QString, Record> records_;
  QHash<QString, QString> gridPathToContent_;
  QStringList gridPaths_;
  QSet<QString> awaitingBundlePaths_;
};
