#pragma once
// App Store installs and updates as the tiles show them: the file progresses published under
// /Applications are filtered to App Store downloads, sampled four times a second into one item
// per application path (a placeholder "Name.appdownload" and "Name.app" share one) and one
// aggregate item per folder tile; their overall fraction goes to the program's launcher tile.
// Where a progress has no byte counts, the App Store agent's download cache fills them in. The
// start of a new application's download adds an installing tile to the catalogue; the end of an
// install turns it into the application (or removes it), reloads updated icons, tells the update
// dots and bounces the launcher tile. Main thread only.

#include "grid/app_store_progress_item.h"
#include "grid/app_store_progress_snapshot.h"
#include "kit/file_progress.h"
#include "status/app_store_download_probe.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class AppUpdateIndicatorManager;
class DockTileBridge;
class SettingsManager;
struct AppInfo;

class AppStoreUpdateProgressManager : public QObject {
  Q_OBJECT
 public:
  using Item = AppStoreProgressItem;
  using ItemPtr = std::shared_ptr<Item>;

  // What the manager reads of the machine; each defaults to the program's own.
  struct Environment {
    kit::FileProgressSubscriptions* subscriptions = nullptr;  // null: kit::fileProgressSubscriptions()
    QString applicationsFolder;                               // empty: "/Applications" of the system
    std::function<QImage(const QString& path)> workspaceIcon;  // the icon of a file; null: the bundle's icon
    std::function<QImage(const QString& path, const QString& bundleIdentifier)> loadIcon;  // null: the icon cache
    std::function<void(const QString& path)> pruneIconCaches;  // null: the shared icon caches
  };

  AppStoreUpdateProgressManager(AppManager& catalogue, AppUpdateIndicatorManager& dots, DockTileBridge& dock,
                                SettingsManager& settings);
  AppStoreUpdateProgressManager(AppManager& catalogue, AppUpdateIndicatorManager& dots, DockTileBridge& dock,
                                SettingsManager& settings, Environment environment);
  ~AppStoreUpdateProgressManager() override;

  static inline const double kSampleInterval = 0.25;
  static inline const double kAppearWindow = 2.0;
  static inline const double kBounceSpacing = 0.85;

  // --- Switching
  bool isEnabled() const { return isEnabled_; }
  void setEnabled(bool enabled) { isEnabled_ = enabled; }
  void start();
  void stop();
  bool isSubscribed() const { return !subscriberTokens_.isEmpty(); }

  // --- What tiles ask
  const QHash<QString, ItemPtr>& items() const { return items_; }
  ItemPtr item(const AppInfo& tile) const;
  ItemPtr folderItem(const QList<AppInfo>& apps);
  bool isTracking(const QString& path) const;
  bool togglePauseResume(const AppInfo& tile);
  bool consumeAppearingTile(const QUuid& tileId);

  // The key of an application path: standardised, a placeholder's extension turned into "app".
  // `placeholder` receives the standardised placeholder path when it is one.
  static QString itemPath(const QString& filePath, QString* placeholder = nullptr);

  // --- One pass (the timer runs it; tests and the benchmark call it).
  void sampleProgresses();
  int trackedCount() const { return int(tracked_.size()); }
  bool isSampling() const { return sampleTimer_.has_value(); }

  // --- The download cache (exposed for tests)
  void applyDownloadProbe(QHash<QString, app_store_progress::Snapshot>& snapshots);
  std::optional<QString> bundleIdentifierForPath(const QString& itemPath);
  static std::optional<QString> placeholderBundleIdentifier(const QString& placeholderPath);

 signals:
  // `items` gained or lost an item.
  void itemsChanged();

 private:
  struct Tracked {
    kit::FileProgressPtr progress;
    bool accepted = false;
  };

  void progressPublished(const kit::FileProgressPtr& progress);
  void progressUnpublished(const kit::FileProgressPtr& progress);
  bool acceptProgress(Tracked& tracked);
  void ensureSampleTimer();
  void stopSampleTimer();
  void applySnapshots(const QHash<QString, app_store_progress::Snapshot>& snapshots);
  void logDiagnosticOnce(const QString& path, const QString& message);

  // Install start and end.
  void addInstallingTile(const QString& path);
  void handleEndedPaths(const QStringList& ended, const QStringList& completed, const QSet<QString>& cancelled);
  void confirmInstalledBundle(const QString& path, double waited);
  void scheduleBounce();
  void refreshAfterUpdate(const QString& path);
  void rescanForInstalledApp(const QString& path);
  QImage placeholderIcon(const QString& placeholderPath) const;

  AppManager& catalogue_;
  AppUpdateIndicatorManager& dots_;
  DockTileBridge& dock_;
  SettingsManager& settings_;
  Environment env_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  QHash<QString, ItemPtr> items_;
  QHash<QString, ItemPtr> folderItems_;
  bool isEnabled_ = false;
  QList<kit::FileProgressSubscriptions::Token> subscriberTokens_;
  // In publication order, so that a later progress wins a tie.
  std::vector<Tracked> tracked_;
  std::optional<quint64> sampleTimer_;
  AppStoreDownloadProbe downloadProbe_;
  QHash<QString, QString> bundleIdentifierByPath_;
  QHash<QString, qint64> lastDownloadTotalByPath_;
  QSet<QString> downloadDiagnosticsLogged_;
  QSet<QString> completedPaths_;
  QSet<QString> cancelledPaths_;
  QHash<QString, QString> placeholderPathByItemPath_;
  QStringList newInstallCandidates_;
  QHash<QUuid, double> appearingTiles_;  // media time of the addition
  double nextBounceTime_ = -1e300;
  // The paths of `items_` in the order their downloads began: ended paths are handed on in it.
  QStringList itemOrder_;
};
