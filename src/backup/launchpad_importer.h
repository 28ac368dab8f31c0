#pragma once
// The former Launchpad's arrangement: finding its SQLite database, reading it (read-only, never
// trusting it) into folders and applications with their global positions, and importing that
// arrangement over the catalogue. One importer reads one database; the import entry points
// belong to the type. Progress lines go to the standard output only.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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

// The Launchpad's arrangement as it comes out on this machine, decided before anything is
// changed: every entry matched to an installed application, named by that application's path.
struct LaunchpadImportPlan {
  struct PlannedFolder {
    QString name;
    qint64 ordering = 0;
    QStringList appPaths;  // never empty
  };
  struct PlannedApp {
    qint64 ordering = 0;
    QString path;
  };
  QList<PlannedFolder> folders;  // in the Launchpad's folder order
  QList<PlannedApp> apps;        // in the Launchpad's application order

  bool matchedNothing() const { return folders.isEmpty() && apps.isEmpty(); }
};

class LaunchpadImporter {
 public:
  static constexpr int placesPerPage = 35;
  // The work one statement may do before it is stopped, in SQLite's progress-handler steps
  // (one step is 1000 virtual-machine instructions).
  static constexpr int progressStepsLimit = 20000;
  static constexpr int instructionsPerProgressStep = 1000;
  // The integrity check reads every page of the file, more than any one statement of the
  // reading does: it may do this many times a statement's work.
  static constexpr int integrityCheckWorkFactor = 4;
  // A run of empty places up to this long is reported place by place; a longer one in one line.
  static constexpr qint64 gapLinesLimit = placesPerPage;

  struct Page {
    int rowId = 0;
    int ordering = 0;
  };

  // The progress handler's context: the statement at work (being prepared or stepped), if any.
  // Each statement counts its own work against its own limit.
  struct StatementWork {
    int* steps = nullptr;
    int limit = 0;
  };

  explicit LaunchpadImporter(int workLimit = progressStepsLimit);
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

  // Both lists are empty when a statement failed while stepping (the work limit, a damaged
  // file): a partial arrangement is never returned. `readError` then says what failed.
  std::pair<QList<LaunchpadFolder>, QList<LaunchpadApp>> readFolders();
  QList<LaunchpadApp> readFolderApps(int folderId);
  QList<LaunchpadApp> readMainGridApps(const QList<Page>& pages);
  const std::optional<QString>& readError() const { return readError_; }

  // --- importing (type-level; called from a background queue) ----------------------------------
  static bool importFromAppleLaunchpad(LaunchpadImportTarget& target = LaunchpadImportTarget::shared());
  // True when the database was read and its arrangement applied (the apply runs on the main
  // queue before this returns); false when the layout was not changed: no database, a database
  // that cannot be read to its end, or one none of whose entries is installed here.
  static bool importFromDatabase(const QString& path, LaunchpadImportTarget& target = LaunchpadImportTarget::shared(),
                                 int workLimit = progressStepsLimit);
  // Matches the lists against the installed applications, then applies the result on the main
  // queue and waits for it; true when applied, false (nothing changed) when nothing matched.
  static bool beginImport(const QList<LaunchpadFolder>& folders, const QList<LaunchpadApp>& apps,
                          LaunchpadImportTarget& target);
  // The installed applications as the reset for an import leaves them: hidden ones and those in
  // folders included. Main thread.
  static QList<AppInfo> importCandidates(AppManager& catalogue);
  // Matches every entry; prints what it matched and what it could not. Any thread.
  static LaunchpadImportPlan planImport(const QList<LaunchpadFolder>& folders, const QList<LaunchpadApp>& apps,
                                        const QList<AppInfo>& candidates);
  // Resets the layout and rebuilds it from the plan. Main thread.
  static void applyImport(const LaunchpadImportPlan& plan, LaunchpadImportTarget& target);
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
  // Keeps the first statement error of a read and prints it; true when reading has to stop.
  bool stoppedReading(const std::optional<QString>& error, const QString& what);

  sqlite3* db_ = nullptr;
  std::unique_ptr<QTemporaryDir> copyFolder_;
  int workLimit_ = progressStepsLimit;
  StatementWork atWork_;
  std::optional<QString> readError_;
};
