#pragma once
// The File menu's layout export and former-Launchpad import commands once the shell has
// handed them over: the work on background queues, the check of a chosen folder, and the
// alerts that report each outcome. The application delegate owns one and forwards to it.

#include <QString>
#include <optional>

class LayoutBackupManager;
struct LaunchpadImportTarget;

namespace kit {
class Alert;
}

class LayoutMenuFlows {
 public:
  static constexpr double importSuccessAlertDelay = 0.8;

  LayoutMenuFlows(LayoutBackupManager& backups, LaunchpadImportTarget& importTarget);

  // Exports to the file chosen in the save panel in the background, then reports it.
  void exportLayout(const QString& path);
  void showLayoutExportedAlert(bool success);

  // Background work; reports on the main queue.
  void runAutomaticLaunchpadImport();
  void showLaunchpadImportResult(bool success);

  void importLaunchpadFromFolderInBackground(const QString& folder);
  void importLaunchpadFromFolder(const QString& folder);
  void showDatabaseNotFoundAlert();
  void showFolderImportResult(bool success);
  void showImportSucceededAlert(kit::Alert& alert);

  // The database inside a folder the user chose: its "db" file, or "db/db" below it.
  static std::optional<QString> databaseInFolder(const QString& folder);

 private:
  void showImportResult(bool success, const char* failureMessage, const char* failureComment);

  LayoutBackupManager& backups_;
  LaunchpadImportTarget& importTarget_;
};
