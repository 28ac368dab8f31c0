#pragma once
// Layout backups: exporting the whole arrangement to a backup file, importing one back over
// the catalogue, and the automatic backups taken at launch into the program's "Backups" folder.
// One shared instance; the export and import wait for the main queue, so callers run them on a
// background queue (on the main thread they run the main-queue part directly).

#include "backup/layout_backup.h"
#include "diagnostics/report_sources.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppManager;

namespace kit {
class PendingWrites;
class UserDefaults;
}

class LayoutBackupManager : public BackupReportSource {
 public:
  static constexpr int launchesPerBackup = 5;
  static constexpr double backupInterval = 86400;
  static constexpr int maxBackupsPerHour = 3;
  static constexpr double hourWindow = 3600;
  static constexpr int keptBackups = 10;

  static inline const QString enabledKey = QStringLiteral("AutomaticLayoutBackupsEnabled");
  static inline const QString launchesKey = QStringLiteral("AutoBackupLaunchesSince");
  static inline const QString lastTimestampKey = QStringLiteral("AutoBackupLastTimestamp");
  static inline const QString hourlyTimestampsKey = QStringLiteral("AutoBackupHourlyTimestamps");
  static inline const QString fileExtension = QStringLiteral("tilefoldbackup");

  struct LayoutContent {
    QList<QList<AppInfo>> pages;
    QList<Folder> folders;
    QStringList hiddenApps;
  };

  static LayoutBackupManager& shared();
  // `writes`: where the automatic backups count as pending until written (none: nowhere).
  LayoutBackupManager(AppManager& catalogue, kit::UserDefaults& defaults, kit::PendingWrites* writes = nullptr);
  ~LayoutBackupManager() override;
  LayoutBackupManager(const LayoutBackupManager&) = delete;
  LayoutBackupManager& operator=(const LayoutBackupManager&) = delete;

  // --- backup files ---------------------------------------------------------------------------
  // Writes the current arrangement to `path` atomically; none on success. An arrangement
  // without pages while the catalogue holds tiles, or before its first load has published
  // them, is not the user's layout: it is refused and the file is left as it was.
  std::optional<LayoutBackupError> exportBackup(const QString& path);
  // Reads, checks and applies the file; true when it was applied. A file that cannot be read,
  // decoded or is of another version changes nothing.
  bool importBackup(const QString& path);
  // Main thread.
  LayoutContent currentLayoutContent() const;
  // Replaces the arrangement with the backup's. Main thread.
  void applyBackup(const LayoutBackup& backup);

  // --- automatic backups ----------------------------------------------------------------------
  // Once per launch, on the main thread: counts the launch and, when a backup is due and the
  // hourly limit allows, writes one on a background queue once the catalogue's first load has
  // published the pages.
  void performAutomaticBackupIfNeeded();
  // The backup files, newest first by modification date. Any thread.
  QStringList automaticBackups() const;
  // The "Backups" folder, created when missing; none when it cannot be made.
  std::optional<QString> backupsDirectory() const;
  std::optional<QString> writeAutomaticBackup();
  void pruneAutomaticBackups(int keep);
  // The background part of an automatic backup; `now` in seconds since 1970.
  void runAutomaticBackup(double now, QList<double> recent);

  QStringList automaticBackupFiles() const override { return automaticBackups(); }

 private:
  // Runs `work` on the main queue once the catalogue's first load has finished, at once when it
  // has; not after this manager is gone.
  void afterCatalogueLoaded(std::function<void()> work);

  AppManager& catalogue_;
  kit::UserDefaults& defaults_;
  kit::PendingWrites* writes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QList<QMetaObject::Connection> waitingForLoad_;
};
