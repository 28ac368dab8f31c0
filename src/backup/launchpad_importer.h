#pragma once
// The former Launchpad's arrangement: finding its SQLite database, reading it (read-only, never
// trusting it) into folders and applications with their global positions, and importing that
// arrangement over the catalogue. One importer reads one database; the import entry points
// belong to the type. Progress lines go to the standard output only.

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "catalogue/app_info.h"

struct sqlite3;
class AppManager;
class SettingsManager;
class QTemporaryDir;

struct LaunchpadApp {
  QString title;
  QString bundleId;
  QString path;
  qint64 ordering = 0;
};

struct LaunchpadFolder {
  qint64 id = 0;
  QString name;
  qint64 ordering = 0;
  QList<LaunchpadApp> apps;
};

// What an import changes besides the catalogue: the folder-view state of the settings.
struct LaunchpadImportTarget {
  AppManager& catalogue;
  SettingsManager* settings = nullptr;

  // Over the shared catalogue and settings.
  static LaunchpadImportTarget& shared();
};

class LaunchpadImporter {
 public:
  static constexpr int placesPerPage = 35;
  // The work one statement may do before it is stopped, in SQLite's progress-handler steps.
  static constexpr int progressStepsLimit = 20000;

  struct Page {
    int rowId = 0;
    int ordering = 0;
  };

  LaunchpadImporter();
  ~LaunchpadImporter();
  LaunchpadImporter(const LaunchpadImporter&) = delete;
  LaunchpadImporter& operator=(const LaunchpadImporter&) = delete;

  // --- locating --------------------------------------------------------------------------------
  static std::optional<QString> findLaunchpadDatabase();
  static std::optional<QString> findDatabaseWithFind();

  // --- reading ---------------------------------------------------------------------------------
  bool openDatabase(const QString& path);
  // Copies the database and its companions into a private folder of this importer and opens
  // the copy.
  bool openDatabaseCopy(const QString& source);
  // Closes the database and deletes the private copy, when there is one.
  void removeTemporaryCopy();
  bool isOpen() const { return db_ != nullptr; }
  // Where the private copy lives while it exists; empty otherwise.
  QString temporaryCopyFolder() const;

  std::pair<QList<LaunchpadFolder>, QList<LaunchpadApp>> readFolders();
  QList<LaunchpadApp> readFolderApps(int folderId);
  QList<LaunchpadApp> readMainGridApps(const QList<Page>& pages);

  // --- importing (type-level; called from a background queue) ----------------------------------
  static bool importFromAppleLaunchpad(LaunchpadImportTarget& target = LaunchpadImportTarget::shared());
  // True when the database was read and its arrangement applied (the apply runs on the main
  // queue before this returns); false when the layout was not changed.
  static bool importFromDatabase(const QString& path, LaunchpadImportTarget& target = LaunchpadImportTarget::shared());
  // Applies the lists on the main queue and waits for it; true when applied.
  static bool beginImport(const QList<LaunchpadFolder>& folders, const QList<LaunchpadApp>& apps,
                          LaunchpadImportTarget& target);
  // Main thread.
  static void applyImport(const QList<LaunchpadFolder>& folders, const QList<LaunchpadApp>& apps,
                          LaunchpadImportTarget& target);
  // Main thread; true when a folder was open and is now closed.
  static bool closeOpenFolderForImport(LaunchpadImportTarget& target);
  static bool runOnMainSync(LaunchpadImportTarget& target);

  static QString normalizedPath(const QString& path);
  static std::optional<AppInfo> findInstalledApp(const LaunchpadApp& entry, const QList<AppInfo>& catalogue,
                                                 const QSet<QString>& usedPaths);
  static std::optional<AppInfo> matchApp(const LaunchpadApp& entry, const QString& normalizedEntryPath,
                                         const QList<AppInfo>& candidates, bool aliasPass);

 private:
  bool openReadOnly(const QString& path);
  void closeDatabase();
  QString errorMessage() const;
  LaunchpadApp readAppRow(struct sqlite3_stmt* statement) const;

  sqlite3* db_ = nullptr;
  std::unique_ptr<QTemporaryDir> copyFolder_;
  int progressSteps_ = 0;
};
