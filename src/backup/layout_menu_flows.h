#pragma once
// The File menu's layout export and former-Launchpad import commands once the shell has
// handed them over: the work on background queues, the check of a chosen folder, and the
// alerts that report each outcome. The application delegate owns one and forwards to it; the
// settings' import section asks for the same folder and shows the same alerts.

#include <QString>
#include <optional>

class LayoutBackupManager;
struct LaunchpadImportTarget;

namespace kit {
class PendingWrites;
}

class LayoutMenuFlows {
 public:
  static constexpr double importSuccessAlertDelay = 0.8;

  // `writes`: where an export counts as pending until it is written (none: nowhere).
  LayoutMenuFlows(LayoutBackupManager& backups, LaunchpadImportTarget& importTarget, kit::PendingWrites* writes = nullptr);

  // Exports to the file chosen in the save panel in the background, then reports it.
  void exportLayout(const QString& path);
  void showLayoutExportedAlert(bool success);

  // Background work; reports on the main queue.
  void runAutomaticLaunchpadImport();
  void showLaunchpadImportResult(bool success);

  void importLaunchpadFromFolderInBackground(const QString& folder);
  void importLaunchpadFromFolder(const QString& folder);
  void showFolderImportResult(bool success);

  // The database inside a folder the user chose: its "db" file, or "db/db" below it.
  static std::optional<QString> databaseInFolder(const QString& folder);
  // A chosen folder passes the check when an item named "db" lies in it: the database itself,
  // or a folder expected to hold it.
  static bool folderHoldsDatabase(const QString& folder);
  // Asks for the folder of the database files in a modal open panel and checks it; a folder
  // that fails gets the "Invalid Folder" alert. The accepted folder, else none (also on cancel).
  static std::optional<QString> chooseDatabaseFolder();

  // The import's alerts, modal on the main thread.
  enum class ImportSource { automatic, folder };
  static void showInvalidFolderAlert();
  static void showDatabaseNotFoundAlert();
  static void showImportFailedAlert(ImportSource source);
  static void showImportSucceededAlert();

 private:
  void showImportResult(bool success, ImportSource source);

  LayoutBackupManager& backups_;
  LaunchpadImportTarget& importTarget_;
  kit::PendingWrites* writes_;
};
