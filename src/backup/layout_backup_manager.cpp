/*
 * Moves the arrangement between the catalogue and backup files, on request and at launch. An
 * export takes its snapshot on the main queue, then encodes and writes on the calling thread; an
 * import reads and checks on the calling thread and enters the main queue to rebuild the
 * catalogue. The launch path counts launches in the defaults, decides whether a backup is due,
 * waits for the catalogue's first load, then writes, prunes and records on a utility queue. The
 * counters are reset after a successful write, so a failed backup stays due at the next launch.
 */
#include "backup/layout_backup_manager.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/pending_writes.h"
#include "kit/user_defaults.h"
#include "layout/app_grid_page_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

void log(const QString& line) { LogManager::shared().log(QStringLiteral("LayoutBackupManager: ") + line); }

// Keeps the milliseconds as a fraction: 1500 ms become 1.5. The epoch is UTC, so a change of time
// zone does not disturb the intervals measured with it.
double secondsSince1970(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; }

// The tile the catalogue holds for a backup tile: the installed record, keeping the tile's own
// identity and the name the user gave it.
AppInfo installedWithTileIdentity(const AppInfo& installed, const AppInfo& tile) {
  // Starting from the installed record lets the catalogue's present data win over whatever else
  // the file says about the application.
  AppInfo app = installed;
  app.id = tile.id;
  app.customName = tile.customName;
  return app;
}

// The shared folder-tile background that every folder of `catalogue` shows.
QImage folderBackground(const AppManager& catalogue) {
  // The source is a callable that may be unset; a null image then takes its place.
  const auto& background = catalogue.imageSources().folderBackground;
  return background ? background() : QImage();
}

}  // namespace

LayoutBackupManager& LayoutBackupManager::shared() {
  // Allocated once and not deleted, so background blocks holding a plain `this` still find the
  // manager while the program is ending.
  static LayoutBackupManager* instance =
      new LayoutBackupManager(AppManager::shared(), kit::standardUserDefaults(), &kit::backend().pendingWrites());
  return *instance;
}

LayoutBackupManager::LayoutBackupManager(AppManager& catalogue, kit::UserDefaults& defaults, kit::PendingWrites* writes)
    : catalogue_(catalogue), defaults_(defaults), writes_(writes) {}

LayoutBackupManager::~LayoutBackupManager() {
  // The connections have the catalogue as their context object, so they would outlive this
  // manager. Work already queued by a signal is stopped by `alive_`, which expires with the
  // members.
  for (const QMetaObject::Connection& connection : waitingForLoad_) QObject::disconnect(connection);
}

// --- backup files -----------------------------------------------------------------------------

LayoutBackupManager::LayoutContent LayoutBackupManager::currentLayoutContent() const {
  const AppManager& c = catalogue_;
  const QSet<QString> hidden = c.loadHiddenApps();
  QStringList hiddenList(hidden.cbegin(), hidden.cend());
  // A QSet iterates in no fixed order; sorting gives equal sets the same list in the file.
  hiddenList.sort();
  return {c.pages(), c.folders(), hiddenList};
}

std::optional<LayoutBackupError> LayoutBackupManager::exportBackup(const QString& path) {
  LayoutContent content;
  // With `tiles`, this tells an empty catalogue from one that is not ready: loaded with 0 tiles
  // may be exported without pages, loaded with 12 tiles or not yet loaded may not.
  bool loaded = false;
  qsizetype tiles = 0;
  // One block for the three reads, so that pages, load flag and tile count describe the same
  // moment. Encoding and writing stay outside it, leaving the main queue free when the caller is
  // in the background.
  kit::mainQueue().sync([&] {
    content = currentLayoutContent();
    loaded = catalogue_.hasCompletedInitialAppLoad();
    tiles = catalogue_.apps().size();
  });
  // Imported, a backup without pages puts every application back in the default order.
  if (content.pages.isEmpty() && (!loaded || tiles > 0)) {
    log(loaded ? QStringLiteral("Refused to export a layout without pages while the catalogue holds %1 tiles (%2)")
                     .arg(tiles)
                     .arg(path)
               : QStringLiteral("Refused to export the layout before the catalogue's first load (%1)").arg(path));
    return LayoutBackupError::writeFailed;
  }
  LayoutBackup backup;
  backup.exportDate = kit::clock().now();
  backup.pages = content.pages;
  backup.folders = content.folders;
  backup.hiddenApps = content.hiddenApps;
  const QByteArray data = backup.encoded();

  // The result is an error, so a true condition is the failure branch.
  if (kit::writeFileAtomically(path, data, kit::MissingFolder::fail)) return LayoutBackupError::writeFailed;
  log(QStringLiteral("Exported layout backup to %1 (%2 bytes)").arg(path).arg(data.size()));
  return std::nullopt;
}

bool LayoutBackupManager::importBackup(const QString& path) {
  log(QStringLiteral("Import requested from ") + path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    log(QStringLiteral("Import failed to read data"));
    return false;
  }
  const QByteArray data = file.readAll();
  // readAll() returns what it got even when reading stops early; the error state is what reveals a
  // partial read.
  if (file.error() != QFileDevice::NoError) {
    log(QStringLiteral("Import failed to read data"));
    return false;
  }
  const auto backup = LayoutBackup::decode(data);
  if (!backup) {
    log(QStringLiteral("Import failed to decode backup"));
    return false;
  }
  // Checked before the catalogue is touched, so a file of version 2 is refused with the present
  // arrangement intact.
  if (backup->version != LayoutBackup::currentVersion) {
    log(QStringLiteral("Import failed due to version mismatch (got %1, expected %2)")
            .arg(backup->version)
            .arg(LayoutBackup::currentVersion));
    return false;
  }
  // The wait keeps `backup` alive for the block that refers to it, and means that true is returned
  // after the change has been made.
  kit::mainQueue().sync([&] { applyBackup(*backup); });
  log(QStringLiteral("Import applied successfully (pages=%1, folders=%2)").arg(backup->pages.size()).arg(backup->folders.size()));
  return true;
}

// The order of steps matters: the old layout is reset first, folders are rebuilt before the grid
// because folder tiles are made from them, and pages are formed from the finished grid.
// Applications are matched by path, and saved ones that are no longer installed are dropped.
void LayoutBackupManager::applyBackup(const LayoutBackup& backup) {
  AppManager& c = catalogue_;
  c.recentlyUnhiddenAppPaths.clear();
  c.resetLayoutForImport();

  const QList<AppInfo> installed = c.allAvailableApps();
  QHash<QString, AppInfo> installedByPath;
  for (const AppInfo& app : installed) installedByPath.insert(app.path, app);

  QList<Folder> folders;
  QSet<QString> pathsInFolders;
  for (const Folder& saved : backup.folders) {
    Folder folder;
    folder.id = saved.id;
    folder.name = saved.name;
    folder.createdAt = saved.createdAt;
    folder.icon = folderBackground(c);
    for (const AppInfo& tile : saved.apps) {
      // An empty tile has no application to look up, so it is kept as saved and the gap survives.
      if (tile.isEmptyIcon) {
        folder.apps << tile;
        continue;
      }
      const auto found = installedByPath.constFind(tile.path);
      if (found == installedByPath.cend()) continue;
      folder.apps << installedWithTileIdentity(*found, tile);
      // Remembered so that the application is not added a second time as a loose tile at the end
      // of the grid.
      pathsInFolders.insert(tile.path);
    }
    // Added even when none of its applications was found, so a folder can come back empty.
    folders << folder;
  }
  c.setFolders(folders);
  c.saveFolders();

  QHash<QUuid, Folder> foldersById;
  for (const Folder& folder : folders) foldersById.insert(folder.id, folder);

  // The saved pages are flattened into one list; their boundaries are not carried over, and
  // rebuildPages() divides the grid anew.
  QList<AppInfo> grid;
  QSet<QString> placed;
  for (const QList<AppInfo>& page : backup.pages) {
    for (const AppInfo& tile : page) {
      if (tile.isEmptyIcon) {
        grid << tile;
      } else if (tile.isFolderTile()) {
        // A folder tile's path is the prefix followed by the folder's id. Text that is not a UUID
        // parses to a null id, and such a tile is skipped, like one whose folder is not in the
        // backup.
        const QUuid id = QUuid::fromString(tile.path.mid(int(qstrlen("folder_"))));
        const auto folder = foldersById.constFind(id);
        if (id.isNull() || folder == foldersById.cend()) continue;
        AppInfo folderTile = AppManager::makeFolderTile(*folder);
        grid << folderTile;
      } else {
        const auto found = installedByPath.constFind(tile.path);
        if (found == installedByPath.cend()) continue;
        grid << installedWithTileIdentity(*found, tile);
        placed.insert(tile.path);
      }
    }
  }
  for (const AppInfo& app : installed) {
    // What the backup does not place goes to the end: with A on a page, B in a folder and C
    // installed since, the grid becomes A, the folder tile, C.
    if (app.isEmptyIcon || placed.contains(app.path) || pathsInFolders.contains(app.path)) continue;
    grid << app;
  }
  c.setApps(grid);
  c.rebuildPages();

  AppGridPageStore* store = AppGridPageStore::forCatalogue(c);
  // Left out while the store is itself applying an order. It comes before the clamp and the save,
  // so that both work on the order it leaves behind.
  if (store && store->isStarted() && !store->isApplyingOrder()) {
    store->syncAndApplyToAppManager();
  }
  c.clampCurrentPage();
  c.saveApps();
  if (store) store->resetAllLayouts();

  // A backup without the optional list counts as one with nothing hidden.
  const QStringList hidden = backup.hiddenApps.value_or(QStringList());
  c.restoreHiddenApps(QSet<QString>(hidden.cbegin(), hidden.cend()));

  c.updateFolderTilesInGrid();
  c.loadFolders(true);
  c.loadApps(false);
}

// --- automatic backups ------------------------------------------------------------------------

void LayoutBackupManager::performAutomaticBackupIfNeeded() {
  const QVariant enabled = defaults_.object(enabledKey);
  // A missing value, or one that is not a boolean, leaves the backups on. Launches with the
  // setting off return here uncounted.
  if (enabled.metaType().id() == QMetaType::Bool && !enabled.toBool()) return;

  const double now = secondsSince1970(kit::clock().now());
  const qint64 launches = defaults_.integer(launchesKey) + 1;
  // Stored before the decision, so a skipped launch still counts towards the next backup.
  defaults_.set(launchesKey, launches);

  const double last = defaults_.doubleValue(lastTimestampKey);
  // Without an earlier backup one is due at once. Otherwise 5 launches or a day suffice: 2
  // launches after 90000 seconds are due, 2 launches after 3600 are not.
  const bool due = last > 0 ? (launches >= launchesPerBackup || now - last >= backupInterval) : true;

  QList<double> recent;
  if (const auto stored = defaults_.array(hourlyTimestampsKey)) {
    QList<double> times;
    // One entry that is not a number discards the whole stored list, and the hourly count starts
    // from nothing.
    bool allNumbers = true;
    for (const QVariant& value : *stored) {
      const auto t = kit::UserDefaults::asDouble(value);
      if (!t) {
        allNumbers = false;
        break;
      }
      times << *t;
    }
    if (allNumbers) {
      for (double t : times) {
        // An entry 3599 seconds old still counts; at 3600 it drops out.
        if (now - t < hourWindow) recent << t;
      }
    }
  }

  if (!due || recent.size() >= maxBackupsPerHour) {
    log(QStringLiteral("Auto-backup skipped (launches=%1, recentHourly=%2)").arg(launches).arg(recent.size()));
    return;
  }
  // At launch the catalogue is still scanning: its pages exist only once the first load is done.
  if (!catalogue_.hasCompletedInitialAppLoad()) log(QStringLiteral("Auto-backup waits for the catalogue's first load"));
  // `now` and `recent` are captured by value, so the time recorded later is that of the decision,
  // not of the write.
  afterCatalogueLoaded([this, now, recent] {
    kit::DispatchQueue::global(kit::QualityOfService::Utility).async(kit::PendingWrites::track(writes_, [this, now, recent] {
      runAutomaticBackup(now, recent);
    }));
  });
}

void LayoutBackupManager::afterCatalogueLoaded(std::function<void()> work) {
  // Test and connection belong on the main thread, where the load publishes its result; the signal
  // then cannot slip in between them.
  if (catalogue_.hasCompletedInitialAppLoad()) {
    work();
    return;
  }
  // The signal comes in the middle of the load's publication; the work runs once it is over.
  waitingForLoad_ << QObject::connect(
      &catalogue_, &AppManager::hasCompletedInitialAppLoadChanged, &catalogue_,
      [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        // The manager may go between queueing and running, so the weak pointer is tested inside
        // the queued block.
        kit::mainQueue().async([alive, work] {
          if (!alive.expired()) work();
        });
      },
      Qt::SingleShotConnection);
}

void LayoutBackupManager::runAutomaticBackup(double now, QList<double> recent) {
  if (!writeAutomaticBackup()) return;
  // Pruning follows a successful write, so a failed backup costs no older one.
  pruneAutomaticBackups(keptBackups);
  defaults_.set(launchesKey, 0);
  defaults_.set(lastTimestampKey, now);
  recent << now;
  QVariantList stored;
  for (double t : recent) stored << t;
  defaults_.set(hourlyTimestampsKey, stored);
  log(QStringLiteral("Auto-backup completed (launch-triggered)"));
}

std::optional<QString> LayoutBackupManager::backupsDirectory() const {
  const QString support = kit::paths().applicationSupport;
  if (support.isEmpty()) return std::nullopt;
  const QString folder = support + QStringLiteral("/Backups");
  if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) return std::nullopt;
  return folder;
}

std::optional<QString> LayoutBackupManager::writeAutomaticBackup() {
  const auto folder = backupsDirectory();
  if (!folder) return std::nullopt;
  // The C locale keeps the digits plain in any user language. The stamp ends at the minute, so two
  // backups within one minute share a path.
  const QString stamp = QLocale::c().toString(kit::clock().now().toLocalTime(), QStringLiteral("yyyy-MM-dd_HH-mm"));
  const QString path = *folder + QStringLiteral("/TilefoldLayout_") + stamp + QLatin1Char('.') + fileExtension;
  if (exportBackup(path)) return std::nullopt;
  log(QStringLiteral("Created automatic backup at ") + path);
  return path;
}

QStringList LayoutBackupManager::automaticBackups() const {
  const auto folder = backupsDirectory();
  if (!folder) return {};
  const QDir dir(*folder);
  if (!dir.isReadable()) return {};
  QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
  // Matching goes by extension, whatever its case and the rest of the name, so a renamed backup is
  // listed and counts in pruning.
  entries.removeIf([](const QFileInfo& info) { return info.suffix().toLower() != fileExtension; });
  // Files without a valid date go last. Two such files compare as equal, as a strict ordering
  // requires, and keep the directory's order.
  std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime da = a.lastModified();
    const QDateTime db = b.lastModified();
    if (!db.isValid()) return da.isValid();
    if (!da.isValid()) return false;
    return da > db;
  });
  QStringList out;
  for (const QFileInfo& info : entries) out << info.absoluteFilePath();
  return out;
}

void LayoutBackupManager::pruneAutomaticBackups(int keep) {
  const QStringList backups = automaticBackups();
  if (backups.size() <= keep) return;
  // The list is newest first, so the oldest lie from index `keep` on: of 12 backups with 10 kept,
  // indexes 10 and 11 are removed.
  for (qsizetype i = keep; i < backups.size(); ++i) QFile::remove(backups[i]);
  log(QStringLiteral("Cleaned up %1 old automatic backups (kept %2)").arg(backups.size() - keep).arg(keep));
}
